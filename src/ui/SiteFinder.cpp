/*
 * Puts a search row above the tree, turns each change of its text into a search of the model and
 * moves the keyboard focus between the two. Typing runs Search, which lets the model narrow its
 * rows and then settles which row is focused; the keys that leave the field come through
 * eventFilter. The count is written again on the model's own signals, so loads and sorts keep it
 * right as well as searches.
 */
#include "SiteFinder.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeView>

#include "SiteTreeModel.h"

namespace kelvane {

SiteFinder::SiteFinder(SiteTreeModel& model, QTreeView& tree, QWidget& window) : model_(model), tree_(tree) {
    setObjectName(QStringLiteral("SiteFinder"));
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("SiteSearch"));
    field_->setAccessibleName(QStringLiteral("Find a site"));
    field_->setPlaceholderText(QStringLiteral("Find a site"));
    field_->setClearButtonEnabled(true);
    field_->setToolTip(
        QStringLiteral("Shows only the sites whose name contains this text, in any case (Ctrl+F comes "
                       "here, Esc clears it).\nThe reports are not affected: they still cover every site."));
    field_->installEventFilter(this);
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("SiteSearchCount"));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 2, 4, 0);
    row->addWidget(field_, 1);
    row->addWidget(count_);
    auto* pane = new QVBoxLayout(this);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(2);
    pane->addLayout(row);
    // The layout makes the tree a child of this pane, whatever its parent was before.
    pane->addWidget(&tree_, 1);

    findAction_ = new QAction(QStringLiteral("&Find a Site"), &window);
    findAction_->setObjectName(QStringLiteral("dxFindSite"));
    findAction_->setToolTip(QStringLiteral("Find a site"));
    findAction_->setShortcut(QKeySequence::Find);
    window.addAction(findAction_);
    connect(findAction_, &QAction::triggered, this, [this] {
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    });

    connect(field_, &QLineEdit::textChanged, this, &SiteFinder::Search);
    // The rows a hidden focus pointed at are gone with every new set of rows.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        hiddenSite_ = nullptr;
        hiddenUnit_ = nullptr;
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, &SiteFinder::ShowCount);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &SiteFinder::ShowCount);
    // The tree must have its model before it comes here: a view gets its selection model from
    // setModel, and a later setModel would bring another one that is not connected.
    connect(tree_.selectionModel(), &QItemSelectionModel::currentChanged, this, &SiteFinder::CurrentChanged);
    ShowCount();
}

QString SiteFinder::CountText() const {
    const QLocale locale;
    const int total = model_.SiteCount();
    // The noun follows the total, not the number shown: one match among twelve reads "1 of 12
    // sites".
    const QString sites = total == 1 ? QStringLiteral("site") : QStringLiteral("sites");
    if (model_.Search().isEmpty()) return QStringLiteral("%1 %2").arg(locale.toString(total), sites);
    return QStringLiteral("%1 of %2 %3")
        .arg(locale.toString(model_.rowCount()), locale.toString(total), sites);
}

void SiteFinder::SetBusy(bool busy) {
    field_->setReadOnly(busy);  // which turns its clear button off too
    findAction_->setEnabled(!busy);
}

void SiteFinder::ShowCount() { count_->setText(CountText()); }

void SiteFinder::CurrentChanged() {
    // A row the user focuses replaces the one a search hid.
    if (!searching_ && tree_.currentIndex().isValid()) {
        hiddenSite_ = nullptr;
        hiddenUnit_ = nullptr;
    }
}

void SiteFinder::Search(const QString& text) {
    // Site and unit are read before SetSearch, which invalidates the current index when it hides
    // that row.
    const QModelIndex current = tree_.currentIndex();
    const TAlSite* site = model_.SiteOf(current);
    const TAlUnit* unit = model_.UnitOf(current);
    searching_ = true;
    model_.SetSearch(text);
    // With "Alpha" focused, typing "b" hides it and it is kept as the hidden row; "be" finds no
    // current row before or after and keeps it; clearing the field finds its index and focuses it
    // again.
    if (!tree_.currentIndex().isValid()) {
        if (site) {
            hiddenSite_ = site;
            hiddenUnit_ = unit;
        } else if (hiddenSite_) {
            const QModelIndex back = model_.IndexOf(hiddenSite_, hiddenUnit_);
            if (back.isValid()) {
                tree_.setCurrentIndex(back);
                hiddenSite_ = nullptr;
                hiddenUnit_ = nullptr;
            }
        }
    }
    // Lowered only after setCurrentIndex, whose signal reaches CurrentChanged at once.
    searching_ = false;
    if (tree_.currentIndex().isValid()) tree_.scrollTo(tree_.currentIndex());
    ShowCount();
}

void SiteFinder::GoToRows() {
    if (model_.rowCount() == 0) return;
    // A focused row stays focused; otherwise the first row is, and CurrentChanged then forgets the
    // row a search hid.
    if (!tree_.currentIndex().isValid()) tree_.setCurrentIndex(model_.index(0, 0));
    tree_.setFocus(Qt::OtherFocusReason);
}

bool SiteFinder::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Enter carries the keypad modifier and is let through; with Shift, Ctrl or Alt the key
    // is left to the field.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    switch (key->key()) {
        case Qt::Key_Escape:
            // Esc clears the search; on an empty field it goes back to the tree.
            if (field_->text().isEmpty()) {
                tree_.setFocus(Qt::OtherFocusReason);
            } else {
                field_->clear();
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            GoToRows();
            return true;
        default:
            return false;
    }
}

}  // namespace kelvane
