#pragma once

#include <QSet>
#include <QString>

class QAbstractItemModel;
class QModelIndex;
class QTreeView;

namespace kelvane {

class ConnectionChart;
class SiteTreeModel;

// Remembers what the user sees of the site tree and the chart while the rows are built again (a
// followed log grew, or was read again into a new list), and brings it back on the new rows: the
// focused row, the expanded sites, the row at the top of the view and the chart's time range. Rows are
// known by their site's name and unit's number, so the sites may be objects of another list. The sort
// column and order stay with the tree's model.
class ViewKeeper {
public:
    // Takes note of the view as it is now.
    ViewKeeper(QTreeView& tree, const SiteTreeModel& model, ConnectionChart& chart);
    // Shows the noted view on the tree's new rows; rows that are gone are left out.
    void Restore();

private:
    // A row known by its site's name (letter case folded) and its unit's number.
    struct RowKey {
        QString site;
        bool isUnit = false;
        int unit = 0;
        int column = 0;
    };
    bool KeyOf(const QModelIndex& index, RowKey& key) const;
    QModelIndex Find(const RowKey& key) const;

    QTreeView& tree_;
    const SiteTreeModel& model_;  // the tree's model
    ConnectionChart& chart_;
    bool hasFocus_ = false;
    RowKey focus_;
    bool hasTop_ = false;
    RowKey top_;
    QSet<QString> expanded_;
    double rangeLower_ = 0;
    double rangeUpper_ = 0;
};

}  // namespace kelvane
