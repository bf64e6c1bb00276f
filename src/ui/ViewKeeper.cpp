#include "ViewKeeper.h"

#include <QTreeView>

#include "ConnectionChart.h"
#include "SiteTreeModel.h"
#include "model/AlSite.h"

namespace kelvane {

namespace {

// Site names are one site whatever their letter case.
QString Folded(const std::string& name) {
    QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    }
    return text;
}

QString SiteKey(const QModelIndex& index) {
    const auto* site = static_cast<const TAlSite*>(index.data(SiteTreeModel::SiteRole).value<void*>());
    return site ? Folded(site->Name) : QString();
}

}  // namespace

ViewKeeper::ViewKeeper(QTreeView& tree, ConnectionChart& chart) : tree_(tree), chart_(chart) {
    hasFocus_ = KeyOf(tree_.currentIndex(), focus_);
    hasTop_ = KeyOf(tree_.indexAt(QPoint(1, 1)), top_);
    const QAbstractItemModel* model = tree_.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (tree_.isExpanded(index)) expanded_.insert(SiteKey(index));
    }
    rangeLower_ = chart_.xAxis->range().lower;
    rangeUpper_ = chart_.xAxis->range().upper;
}

bool ViewKeeper::KeyOf(const QModelIndex& index, RowKey& key) {
    if (!index.isValid()) return false;
    key.site = SiteKey(index);
    const auto* unit = static_cast<const TAlUnit*>(index.data(SiteTreeModel::UnitRole).value<void*>());
    key.isUnit = unit != nullptr;
    key.unit = unit ? unit->Number : 0;
    key.column = index.column();
    return !key.site.isEmpty();
}

QModelIndex ViewKeeper::Find(const RowKey& key) const {
    const QAbstractItemModel* model = tree_.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        if (SiteKey(site) != key.site) continue;
        if (!key.isUnit) return model->index(row, key.column);
        for (int u = 0; u < model->rowCount(site); ++u) {
            const QModelIndex unit = model->index(u, 0, site);
            const auto* found =
                static_cast<const TAlUnit*>(unit.data(SiteTreeModel::UnitRole).value<void*>());
            if (found && found->Number == key.unit) return model->index(u, key.column, site);
        }
        return {};
    }
    return {};
}

void ViewKeeper::Restore() {
    const QAbstractItemModel* model = tree_.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (expanded_.contains(SiteKey(index))) tree_.setExpanded(index, true);
    }
    if (hasFocus_) {
        const QModelIndex focus = Find(focus_);
        if (focus.isValid()) {
            // The chart plots the focused row again, with what was appended, then gets its range back.
            tree_.selectionModel()->setCurrentIndex(
                focus, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            chart_.xAxis->setRange(rangeLower_, rangeUpper_);
            chart_.replot();
        }
    }
    if (hasTop_) {
        const QModelIndex top = Find(top_);
        if (top.isValid()) tree_.scrollTo(top, QAbstractItemView::PositionAtTop);
    }
}

}  // namespace kelvane
