#include "SiteTreeView.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <algorithm>

namespace kelvane {

namespace {

constexpr int kNameMinimumChars = 10;

}  // namespace

SiteTreeView::SiteTreeView(QWidget* parent) : QTreeView(parent) {
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    // A column the user resizes (or fits by a double click on its edge) keeps that width.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (sharing_ || column == TreeRow::SiteUnit || column < 0 || column >= TreeRow::ColumnCount) return;
        wanted_[static_cast<std::size_t>(column)] = size;
    });
    // The sort arrow takes room in the heading it moves to.
    connect(header(), &QHeaderView::sortIndicatorChanged, this, [this](int column) {
        if (column <= TreeRow::SiteUnit || column >= TreeRow::ColumnCount) return;
        int& wanted = wanted_[static_cast<std::size_t>(column)];
        wanted = std::max(wanted, header()->sectionSizeHint(column));
        ShareWidth();
    });
}

void SiteTreeView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    if (header()->count() != TreeRow::ColumnCount) return;
    header()->setSectionResizeMode(TreeRow::SiteUnit, QHeaderView::Stretch);
    FitColumns();
}

void SiteTreeView::FitColumns() {
    if (header()->count() != TreeRow::ColumnCount) return;
    for (int column = TreeRow::SiteUnit + 1; column < TreeRow::ColumnCount; ++column) {
        wanted_[static_cast<std::size_t>(column)] =
            std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
    }
    ShareWidth();
}

int SiteTreeView::NameMinimum() const {
    return std::max(header()->sectionSizeHint(TreeRow::SiteUnit),
                    indentation() + fontMetrics().averageCharWidth() * kNameMinimumChars);
}

void SiteTreeView::ShareWidth() {
    if (header()->count() != TreeRow::ColumnCount) return;
    const auto wanted = [this](int column) { return wanted_[static_cast<std::size_t>(column)]; };
    // Date/Time and Alarms share what Conns, Mins and the least of Site/Unit leave, in proportion to
    // their wanted widths.
    const int spare = viewport()->width() - wanted(TreeRow::Conns) - wanted(TreeRow::Mins) - NameMinimum();
    const int text = wanted(TreeRow::DateTime) + wanted(TreeRow::Alarms);
    sharing_ = true;
    for (const int column : {TreeRow::DateTime, TreeRow::Alarms}) {
        int width = wanted(column);
        if (text > spare && text > 0) {
            const int share = static_cast<int>(static_cast<long long>(width) * std::max(spare, 0) / text);
            width = std::max(share, header()->minimumSectionSize());
        }
        header()->resizeSection(column, width);
    }
    for (const int column : {TreeRow::Conns, TreeRow::Mins}) header()->resizeSection(column, wanted(column));
    sharing_ = false;
}

void SiteTreeView::focusInEvent(QFocusEvent* event) {
    if (currentIndex().isValid() || event->reason() == Qt::MouseFocusReason) {
        QTreeView::focusInEvent(event);
        return;
    }
    // Qt's views make the first row current when focus comes in by any other way than a click (which
    // makes the clicked row current itself); handed as a click's focus, the view leaves it to the user.
    QFocusEvent asByClick(event->type(), Qt::MouseFocusReason);
    QTreeView::focusInEvent(&asByClick);
}

void SiteTreeView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    ShareWidth();
}

}  // namespace kelvane
