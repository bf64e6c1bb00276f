#include "TreeSortExpansion.h"

#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTreeView>
#include <memory>
#include <utility>
#include <vector>

#include "SiteTreeModel.h"

namespace kelvane {

namespace {

// A site without units and whether the view had it expanded: expandAll need not leave it as it was.
using ChildlessSite = std::pair<QPersistentModelIndex, bool>;

// What a sort must restore when it collapsed the view beforehand.
struct CollapsedForSort {
    bool collapsed = false;
    std::vector<ChildlessSite> childless;
    int scrolledTo = 0;  // the vertical scroll bar's value
};

// True when every site with units is expanded (the state Expand/Collapse leaves), noting in
// childless each site that has no units.
bool EverySiteExpanded(const QTreeView& view, const SiteTreeModel& model,
                       std::vector<ChildlessSite>& childless) {
    const int sites = model.rowCount();
    if (sites == 0) return false;
    for (int row = 0; row < sites; ++row) {
        const QModelIndex site = model.index(row, 0);
        const bool expanded = view.isExpanded(site);
        if (model.rowCount(site) > 0) {
            if (!expanded) return false;
        } else {
            childless.emplace_back(site, expanded);
        }
    }
    return true;
}

}  // namespace

void KeepExpansionThroughSorts(QTreeView& view, SiteTreeModel& model) {
    auto state = std::make_shared<CollapsedForSort>();
    QObject::connect(&model, &SiteTreeModel::sortStarting, &view, [&view, &model, state] {
        state->childless.clear();
        state->collapsed = EverySiteExpanded(view, model, state->childless);
        if (!state->collapsed) return;
        state->scrolledTo = view.verticalScrollBar()->value();
        view.collapseAll();
    });
    QObject::connect(&model, &SiteTreeModel::sortFinished, &view, [&view, state] {
        if (!state->collapsed) return;
        state->collapsed = false;
        view.expandAll();
        for (const auto& [site, expanded] : state->childless) {
            if (view.isExpanded(site) != expanded) view.setExpanded(site, expanded);
        }
        state->childless.clear();
        view.verticalScrollBar()->setValue(state->scrolledTo);
    });
}

}  // namespace kelvane
