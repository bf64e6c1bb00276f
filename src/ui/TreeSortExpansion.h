#pragma once

class QTreeView;

namespace kelvane {

class SiteTreeModel;

// Makes a heading click cheap on a tree whose sites are all expanded: before the model sorts, the
// view collapses, so the sort moves no expanded rows, and afterwards it expands every site again in
// one pass. A tree with only some sites expanded sorts as it is, its expanded rows moved by the model.
void KeepExpansionThroughSorts(QTreeView& view, SiteTreeModel& model);

}  // namespace kelvane
