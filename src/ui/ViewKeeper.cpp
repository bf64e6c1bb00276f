/*
 * Notes the state of the tree and chart when constructed, and Restore brings it back once the rows
 * have been rebuilt. Rows are remembered as keys, since model indexes and site objects may not
 * outlive the rebuild. KeyOf turns an index into a key and Find looks that key up among the new
 * rows. The object must therefore be made before the rows change, and Restore called after.
 */
#include "ViewKeeper.h"

#include <QTreeView>

#include "ConnectionChart.h"
#include "SiteTreeModel.h"
#include "model/AlSite.h"
#include "model/AlUnit.h"
#include "model/SiteName.h"

namespace kelvane {

namespace {

// Site names are one site whatever their letter case, as the site list compares them.
QString SiteKey(const SiteTreeModel& model, const QModelIndex& index) {
    // An index without a site gives an empty key, which KeyOf reports as no row.
    const TAlSite* site = model.SiteOf(index);
    return site ? QString::fromLatin1(FoldedSiteName(site->Name)) : QString();
}

}  // namespace

ViewKeeper::ViewKeeper(QTreeView& tree, const SiteTreeModel& model, ConnectionChart& chart)
    : tree_(tree), model_(model), chart_(chart) {
    hasFocus_ = KeyOf(tree_.currentIndex(), focus_);
    // The point just inside the viewport's corner finds the topmost visible row; an empty tree
    // gives an invalid index and hasTop_ stays false.
    hasTop_ = KeyOf(tree_.indexAt(QPoint(1, 1)), top_);
    for (int row = 0; row < model_.rowCount(); ++row) {
        const QModelIndex index = model_.index(row, 0);
        if (tree_.isExpanded(index)) expanded_.insert(SiteKey(model_, index));
    }
    rangeLower_ = chart_.xAxis->range().lower;
    rangeUpper_ = chart_.xAxis->range().upper;
}

bool ViewKeeper::KeyOf(const QModelIndex& index, RowKey& key) const {
    if (!index.isValid()) return false;
    key.site = SiteKey(model_, index);
    const TAlUnit* unit = model_.UnitOf(index);
    key.isUnit = unit != nullptr;
    key.unit = unit ? unit->Number : 0;
    key.column = index.column();
    return !key.site.isEmpty();
}

QModelIndex ViewKeeper::Find(const RowKey& key) const {
    const SiteTreeModel* model = &model_;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        if (SiteKey(model_, site) != key.site) continue;
        if (!key.isUnit) return model->index(row, key.column);
        for (int u = 0; u < model->rowCount(site); ++u) {
            const QModelIndex unit = model->index(u, 0, site);
            const TAlUnit* found = model_.UnitOf(unit);
            if (found && found->Number == key.unit) return model->index(u, key.column, site);
        }
        // The site is there but its unit is gone: the site's own row is not used in its place.
        return {};
    }
    return {};
}

void ViewKeeper::Restore() {
    const SiteTreeModel* model = &model_;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // Only expands; a site that was not noted as expanded is left as the view has it.
        if (expanded_.contains(SiteKey(model_, index))) tree_.setExpanded(index, true);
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
        // Scrolling comes last, because expanding sites and making a row current can both move the
        // view.
        if (top.isValid()) tree_.scrollTo(top, QAbstractItemView::PositionAtTop);
    }
}

}  // namespace kelvane
