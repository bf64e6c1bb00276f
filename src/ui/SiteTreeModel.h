#pragma once

#include <QAbstractItemModel>
#include <vector>

#include "model/SiteTree.h"

namespace kelvane {

// The site tree's rows for the view: sites at the top level, their units below. The model sorts
// itself (sort), each site among the sites and each unit among its site's units, so that a heading
// click moves every persistent index (the view's expanded rows, focus and selection) in one pass.
class SiteTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { SortRole = Qt::UserRole, SiteRole, UnitRole, GreyRole };

    explicit SiteTreeModel(QObject* parent = nullptr);

    // Replaces every row by the rows given (the core's tree rows, sites each followed by their units),
    // sorted by the last sort column and order; their texts are shown in the locale given.
    void SetRows(std::vector<TreeRow> rows, const Locale& locale);
    // Removes every row.
    void Clear() { SetRows({}, locale_); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Unit rows say they never have children: the view then keeps no expanded state for them, so
    // an expanded tree holds one persistent index per site, not one per row, through each sort.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Orders the rows by a column's sort keys (CompareTreeRows); rows with equal keys keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct SiteNode {
        int row = 0;        // the site's row in rows_
        int firstUnit = 0;  // its first unit in unitRows_
        int unitCount = 0;
    };
    const TreeRow* RowAt(const QModelIndex& index) const;
    void SortRows();

    std::vector<TreeRow> rows_;    // as built: each site followed by its units
    Locale locale_;                // the locale of the rows' texts
    std::vector<SiteNode> sites_;  // in the order shown
    std::vector<int> unitRows_;    // rows_ index of each unit, each site's units in the order shown
    int sortColumn_ = -1;          // -1: the order built
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace kelvane
