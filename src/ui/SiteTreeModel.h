#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

#include "model/SiteTree.h"

namespace kelvane {

// The site tree's rows for the view: sites at the top level, their units below. The model sorts
// itself (sort), each site among the sites and each unit among its site's units, so that a heading
// click moves every persistent index (the view's expanded rows, focus and selection) in one go.
// A search keeps only the sites whose name contains a text; it narrows the rows shown the same way,
// so the view sorts, expands and focuses among what is shown.
class SiteTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit SiteTreeModel(QObject* parent = nullptr);

    // Replaces every row by the rows given (the core's tree rows, sites each followed by their units),
    // sorted by the last sort column and order; their texts are shown in the locale given.
    void SetRows(std::vector<TreeRow> rows, const Locale& locale);
    void Clear() { SetRows({}, locale_); }

    // Shows only the sites whose name, as shown, contains text in any case (their units stay under
    // them); an empty text shows every site. Rows still shown keep their persistent indexes, rows
    // hidden lose them. The search stays through SetRows and sort.
    void SetSearch(const QString& text);
    // The text searched for, as given.
    const QString& Search() const { return search_; }
    // Every site row, shown or not (rowCount() counts the sites shown).
    int SiteCount() const { return static_cast<int>(allSites_.size()); }
    // Marks sites in their name cell with an icon and a line of the tooltip (the overdue sites, with
    // why); texts and columns stay as they are. Replaces the marks set before.
    void SetMarks(std::unordered_map<const TAlSite*, QString> marks);
    // The mark of a site, or an empty text.
    QString MarkOf(const TAlSite* site) const;
    // Marks sites that the operator's record speaks of (a note, a suspension) with a small sign of
    // their own and the record's lines in the tooltip. Replaces the record marks set before.
    void SetRecordMarks(std::unordered_map<const TAlSite*, QString> marks);
    QString RecordMarkOf(const TAlSite* site) const;

    // The index of the row of a site (unit null) or of one of its units, or an invalid index when
    // that row is not shown.
    QModelIndex IndexOf(const TAlSite* site, const TAlUnit* unit) const;
    // The site of a row of this model (a unit row's site too), or null for no row.
    const TAlSite* SiteOf(const QModelIndex& index) const {
        const TreeRow* row = RowAt(index);
        return row ? row->site : nullptr;
    }
    // The unit of a unit row of this model, or null.
    const TAlUnit* UnitOf(const QModelIndex& index) const {
        const TreeRow* row = RowAt(index);
        return row ? row->unit : nullptr;
    }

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
        int ordinal = 0;  // the site's place in rows_ among the sites
    };
    const TreeRow* RowAt(const QModelIndex& index) const;
    void SortRows();
    // Marks the sites whose name holds needle_, looking only at those shown when narrowing.
    void MatchSites(bool narrowing);
    // sites_ := the sites of allSites_ that match, in their order.
    void ShowMatches();
    // Runs change between the signals of a layout change, moving every persistent index to where
    // its row is shown afterwards, or invalidating it when its row is hidden.
    void Relayout(LayoutChangeHint hint, const std::function<void()>& change);

    std::vector<TreeRow> rows_;       // as built: each site followed by its units
    Locale locale_;                   // the locale of the rows' texts
    std::vector<SiteNode> allSites_;  // every site, in sorted order
    std::vector<SiteNode> sites_;     // the sites shown, in sorted order
    std::vector<int> unitRows_;       // rows_ index of each unit, each site's units in the order shown
    // Replaces kept by marks, and has the name cells drawn again when they differ.
    void ReplaceMarks(std::unordered_map<const TAlSite*, QString>& kept,
                      std::unordered_map<const TAlSite*, QString> marks);

    std::unordered_map<const TAlSite*, QString> marks_;        // by site: the tooltip's line
    std::unordered_map<const TAlSite*, QString> recordMarks_;  // by site: the record's lines
    QString search_;                                           // the search as given
    QString needle_;                    // the search case-folded; empty: every site is shown
    std::vector<QString> foldedNames_;  // by ordinal, made on the first search after SetRows
    std::vector<char> matches_;         // by ordinal: whether the site's name holds needle_
    int sortColumn_ = -1;               // -1: the order built
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace kelvane
