/*
 * Serves a two-level tree out of one flat vector of rows that stays as it was given; order and
 * visibility live in vectors of positions into it. SetRows builds these inside a model reset.
 * Sorting reorders all sites and each site's units, and a search flags the sites that match; both
 * end by filling the list of shown sites again, and both run inside Relayout, which carries the
 * persistent indexes over. An index names a position in that shown list, so a plain index kept
 * across a sort or search may point to another row.
 */
#include "SiteTreeModel.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <bit>

#include "DecodedText.h"

namespace kelvane {

namespace {

// An index's internal id names its row's kind and place: 2 * row for a site row, 2 * (the site's
// row) + 1 for a unit row, mixed by an invertible multiply and rotation. Qt hashes a model index as
// about row * 16 + column + id, with no mixing of its own: plain ids crowd the persistent indexes of
// an expanded tree into a few clusters of a hash table, and moving them all on a sort took quadratic time.
constexpr quintptr kMix = static_cast<quintptr>(0x9E3779B97F4A7C15ull);  // odd
// Works for odd numbers only. An odd number is its own inverse modulo 8, so x starts with three
// correct low bits; the rounds make that 6, 12, 24, 48 and 96, so six are enough for 64 bits.
constexpr quintptr Inverse(quintptr odd) {
    quintptr x = odd;  // Newton's iteration doubles the correct low bits each step
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}
constexpr quintptr kUnmix = Inverse(kMix);
static_assert(kMix * kUnmix == 1);
// Half the bits of an id. The low bits of a product depend only on the low bits of its factors, so
// the rotation brings the better mixed upper half down.
constexpr int kTurn = static_cast<int>(sizeof(quintptr) * 4);

// The site in row 3 has slot 6 and its units share slot 7; units of one site differ only by the
// index's row.
quintptr MixId(quintptr slot) { return std::rotr(slot * kMix, kTurn); }
quintptr SiteId(int row) { return MixId(quintptr(row) * 2); }
quintptr UnitId(int siteRow) { return MixId(quintptr(siteRow) * 2 + 1); }

// The row of a unit index's site, or -1 for a site index.
int SiteOfUnit(const QModelIndex& index) {
    // Undoes MixId in reverse order, the rotation first. Slot 7 gives site row 3, slot 6 gives -1.
    // An invalid index has id 0 and gives -1 too, so callers must rule it out themselves.
    const quintptr slot = std::rotl(index.internalId(), kTurn) * kUnmix;
    return (slot & 1) ? static_cast<int>(slot >> 1) : -1;
}

// The overdue mark of a site in its name cell: an orange disc with a white clock hand.
void PaintOverdue(QPainter& painter) {
    painter.setPen(QPen(QColor(160, 80, 0), 1));
    painter.setBrush(QColor(245, 140, 30));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 8), QPointF(8, 4));
    painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

// The record's mark: a small blue sheet with a folded corner, at the lower right so that it sits
// beside the overdue mark when a site has both.
void PaintRecord(QPainter& painter, bool alone) {
    const QRectF sheet = alone ? QRectF(3.5, 1.5, 9, 13) : QRectF(9.5, 7.5, 6, 8);
    painter.setPen(QPen(QColor(30, 70, 150), 1));
    painter.setBrush(QColor(200, 220, 250));
    painter.drawRect(sheet);
    if (alone) {
        painter.setPen(QPen(QColor(30, 70, 150), 1));
        for (double y = 5.5; y < 13; y += 3) painter.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    }
}

// The icon of a name cell: overdue, record, or both.
QIcon MarkIcon(bool overdue, bool record) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (overdue) PaintOverdue(painter);
    // Painted second, so that the small sheet lies over the disc's edge.
    if (record) PaintRecord(painter, !overdue);
    return QIcon(pixmap);
}

}  // namespace

SiteTreeModel::SiteTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void SiteTreeModel::SetRows(std::vector<TreeRow> rows, const Locale& locale) {
    beginResetModel();
    rows_ = std::move(rows);
    locale_ = locale;
    const auto siteCount = static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const TreeRow& row) { return row.level == 0; }));
    allSites_.clear();
    allSites_.reserve(siteCount + 1);  // + 1: rows that begin with a unit start a site of their own
    unitRows_.clear();
    unitRows_.reserve(rows_.size() - siteCount);
    // Rows of site, unit, unit, site, unit give unitRows_ {1, 2, 4} and two nodes: row 0 with
    // firstUnit 0 and two units, row 3 with firstUnit 2 and one unit.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        if (rows_[i].level == 0 || allSites_.empty()) {
            const int ordinal = static_cast<int>(allSites_.size());
            allSites_.push_back(SiteNode{row, static_cast<int>(unitRows_.size()), 0, ordinal});
        } else {
            unitRows_.push_back(row);
            ++allSites_.back().unitCount;
        }
    }
    // MatchSites tells by the count alone whether the names are made, so without this a new set
    // with as many sites would be matched by the old names.
    foldedNames_.clear();  // names of rows that are gone
    matches_.assign(allSites_.size(), 1);
    // Not narrowing: until SortRows ends in ShowMatches, sites_ still holds nodes of the rows
    // replaced. The flags must be ready before SortRows for the same reason.
    if (!needle_.isEmpty()) MatchSites(false);
    SortRows();
    endResetModel();
}

QModelIndex SiteTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= TreeRow::ColumnCount) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(sites_.size())) return {};
        return createIndex(row, column, SiteId(row));
    }
    if (SiteOfUnit(parent) >= 0) return {};  // unit rows have no children
    const SiteNode& site = sites_[static_cast<std::size_t>(parent.row())];
    if (row >= site.unitCount) return {};
    return createIndex(row, column, UnitId(parent.row()));
}

QModelIndex SiteTreeModel::parent(const QModelIndex& child) const {
    const int siteRow = child.isValid() ? SiteOfUnit(child) : -1;
    if (siteRow < 0) return {};
    // Column 0, as rowCount gives children to that column only.
    return createIndex(siteRow, 0, SiteId(siteRow));
}

int SiteTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(sites_.size());
    if (SiteOfUnit(parent) >= 0 || parent.column() != 0) return 0;
    return sites_[static_cast<std::size_t>(parent.row())].unitCount;
}

int SiteTreeModel::columnCount(const QModelIndex&) const { return TreeRow::ColumnCount; }

// Goes from the shown position to rows_: a site by its node, a unit by firstUnit plus its row in
// unitRows_. The index must come from the present layout, as positions are not checked here, and
// the pointer holds until the next SetRows.
const TreeRow* SiteTreeModel::RowAt(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    const int siteRow = SiteOfUnit(index);
    if (siteRow < 0)
        return &rows_[static_cast<std::size_t>(sites_[static_cast<std::size_t>(index.row())].row)];
    const SiteNode& site = sites_[static_cast<std::size_t>(siteRow)];
    return &rows_[static_cast<std::size_t>(
        unitRows_[static_cast<std::size_t>(site.firstUnit + index.row())])];
}

QVariant SiteTreeModel::data(const QModelIndex& index, int role) const {
    const TreeRow* row = RowAt(index);
    if (!row) return {};
    const auto column = static_cast<TreeRow::Column>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return DecodedText(TreeRowText(*row, column, locale_));
        case Qt::ToolTipRole: {
            QString text = DecodedText(TreeRowText(*row, column, locale_));
            if (row->level != 0 || column != TreeRow::SiteUnit) return text;
            for (const QString& mark : {MarkOf(row->site), RecordMarkOf(row->site)}) {
                if (!mark.isEmpty()) text += QLatin1Char('\n') + mark;
            }
            return text;
        }
        case Qt::DecorationRole: {
            if (row->level != 0 || column != TreeRow::SiteUnit) return {};
            const bool overdue = !MarkOf(row->site).isEmpty();
            const bool record = !RecordMarkOf(row->site).isEmpty();
            if (!overdue && !record) return {};
            // Made on first use, since a QPixmap needs the application object to exist; the order
            // is overdue, record, both.
            static const QIcon icons[3] = {MarkIcon(true, false), MarkIcon(false, true),
                                           MarkIcon(true, true)};
            return icons[overdue && record ? 2 : record ? 1 : 0];
        }
        case Qt::TextAlignmentRole:
            if (index.column() == TreeRow::Conns || index.column() == TreeRow::Mins)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (row->noConnection) return QColor(128, 128, 128);
            return {};
        case Qt::FontRole:
            if (row->noConnection) {
                // Each attribute set here counts as chosen, even when false, and so wins over the
                // view's font when the two are merged; family and size are left to the view.
                QFont font;
                font.setItalic(true);
                font.setBold(false);
                font.setUnderline(false);
                font.setStrikeOut(false);
                return font;
            }
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags SiteTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    if (index.isValid() && SiteOfUnit(index) >= 0) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant SiteTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        static const char* const captions[TreeRow::ColumnCount] = {"Site/Unit", "Date/Time", "Alarms",
                                                                   "Conns", "Mins"};
        if (section >= 0 && section < TreeRow::ColumnCount) return QString::fromLatin1(captions[section]);
    }
    if (role == Qt::TextAlignmentRole && (section == TreeRow::Conns || section == TreeRow::Mins)) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

void SiteTreeModel::SortRows() {
    if (sortColumn_ >= 0) {
        const auto column = static_cast<TreeRow::Column>(sortColumn_);
        const bool descending = sortOrder_ == Qt::DescendingOrder;
        // Descending swaps the test rather than reversing the result, so equal rows compare false
        // both ways and keep their order in either direction.
        const auto before = [this, column, descending](int a, int b) {
            const int order = CompareTreeRows(rows_[static_cast<std::size_t>(a)],
                                              rows_[static_cast<std::size_t>(b)], column);
            return descending ? order > 0 : order < 0;
        };
        // Stable, as a heading click keeps the previous order among equal keys.
        std::stable_sort(allSites_.begin(), allSites_.end(),
                         [&before](const SiteNode& a, const SiteNode& b) { return before(a.row, b.row); });
        // Each site's units fill their own stretch of unitRows_, and sorting stays within it, so
        // firstUnit holds wherever the site itself has moved.
        for (const SiteNode& site : allSites_) {
            const auto first = unitRows_.begin() + site.firstUnit;
            std::stable_sort(first, first + site.unitCount, before);
        }
    }
    ShowMatches();
}

void SiteTreeModel::MatchSites(bool narrowing) {
    if (needle_.isEmpty()) {
        std::fill(matches_.begin(), matches_.end(), char{1});
        return;
    }
    if (foldedNames_.size() != allSites_.size()) {
        // Folded once per set of rows, so that each key typed compares names only.
        foldedNames_.assign(allSites_.size(), QString());
        for (const SiteNode& site : allSites_) {
            const TreeRow& row = rows_[static_cast<std::size_t>(site.row)];
            // A node begun by a unit row keeps an empty name, which no search text matches, so any
            // search hides it.
            if (row.level == 0)
                foldedNames_[static_cast<std::size_t>(site.ordinal)] =
                    DecodedText(row.site->Name).toCaseFolded();
        }
    }
    const auto match = [this](const SiteNode& site) {
        const auto ordinal = static_cast<std::size_t>(site.ordinal);
        matches_[ordinal] = foldedNames_[ordinal].contains(needle_) ? 1 : 0;
    };
    // Going from "ab" to "abc" or "cab" narrows. sites_ still holds the matches for "ab" here,
    // because ShowMatches runs afterwards, and the flags of the other sites are 0 already.
    if (narrowing) {
        // A longer text can only hide sites: the sites hidden already stay hidden.
        for (const SiteNode& site : sites_) match(site);
    } else {
        for (const SiteNode& site : allSites_) match(site);
    }
}

// Copies nodes only; their units are still found through the shared unitRows_. Taking them in the
// order of allSites_ means a search needs no sort.
void SiteTreeModel::ShowMatches() {
    sites_.clear();
    if (needle_.isEmpty()) {
        sites_ = allSites_;
        return;
    }
    for (const SiteNode& site : allSites_) {
        if (matches_[static_cast<std::size_t>(site.ordinal)]) sites_.push_back(site);
    }
}

void SiteTreeModel::SetSearch(const QString& text) {
    if (text == search_) return;
    const QString needle = text.toCaseFolded();
    const bool narrowing = !needle_.isEmpty() && needle.contains(needle_);
    search_ = text;
    // needle_ changes inside the step, after the views have been told. Relayout runs the step
    // before it returns, so needle may be captured by reference.
    Relayout(QAbstractItemModel::NoLayoutChangeHint, [this, &needle, narrowing] {
        needle_ = needle;
        MatchSites(narrowing);
        ShowMatches();
    });
}

// The sites serve as keys compared by address and are not followed. Marks stay through SetRows
// until they are replaced.
void SiteTreeModel::SetMarks(std::unordered_map<const TAlSite*, QString> marks) {
    ReplaceMarks(marks_, std::move(marks));
}

void SiteTreeModel::SetRecordMarks(std::unordered_map<const TAlSite*, QString> marks) {
    ReplaceMarks(recordMarks_, std::move(marks));
}

void SiteTreeModel::ReplaceMarks(std::unordered_map<const TAlSite*, QString>& kept,
                                 std::unordered_map<const TAlSite*, QString> marks) {
    if (marks == kept) return;
    kept = std::move(marks);
    // With no site shown the last row would be -1, which names no index.
    if (!sites_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(sites_.size()) - 1, 0),
                         {Qt::DecorationRole, Qt::ToolTipRole});
}

QString SiteTreeModel::RecordMarkOf(const TAlSite* site) const {
    const auto found = recordMarks_.find(site);
    return found == recordMarks_.end() ? QString() : found->second;
}

QString SiteTreeModel::MarkOf(const TAlSite* site) const {
    const auto found = marks_.find(site);
    return found == marks_.end() ? QString() : found->second;
}

// Looks through the shown sites only, comparing addresses, so a site hidden by the search gives an
// invalid index.
QModelIndex SiteTreeModel::IndexOf(const TAlSite* site, const TAlUnit* unit) const {
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        const SiteNode& node = sites_[i];
        if (rows_[static_cast<std::size_t>(node.row)].site != site) continue;
        const int siteRow = static_cast<int>(i);
        if (!unit) return createIndex(siteRow, 0, SiteId(siteRow));
        for (int k = 0; k < node.unitCount; ++k) {
            const auto row =
                static_cast<std::size_t>(unitRows_[static_cast<std::size_t>(node.firstUnit + k)]);
            if (rows_[row].unit == unit) return createIndex(k, 0, UnitId(siteRow));
        }
        return {};
    }
    return {};
}

void SiteTreeModel::sort(int column, Qt::SortOrder order) {
    // A column of -1 passes and turns sorting off: the rows stay in their present order, and the
    // next SetRows shows them in the order given.
    if (column >= TreeRow::ColumnCount) return;
    Relayout(QAbstractItemModel::VerticalSortHint, [this, column, order] {
        sortColumn_ = column;
        sortOrder_ = order;
        SortRows();
    });
}

void SiteTreeModel::Relayout(LayoutChangeHint hint, const std::function<void()>& change) {
    emit layoutAboutToBeChanged({}, hint);
    // Each persistent index by what it shows: the rows_ index of its site and of its unit (or -1).
    const QModelIndexList from = persistentIndexList();
    std::vector<std::pair<int, int>> shown;
    shown.reserve(static_cast<std::size_t>(from.size()));
    for (const QModelIndex& index : from) {
        const int siteRow = SiteOfUnit(index);
        if (siteRow < 0) {
            shown.emplace_back(sites_[static_cast<std::size_t>(index.row())].row, -1);
        } else {
            const SiteNode& site = sites_[static_cast<std::size_t>(siteRow)];
            shown.emplace_back(site.row, unitRows_[static_cast<std::size_t>(site.firstUnit + index.row())]);
        }
    }

    change();

    if (!from.isEmpty()) {
        // The new position of every row shown among its siblings (-1: hidden), then every index
        // moved in one call.
        std::vector<int> position(rows_.size(), -1);
        for (std::size_t i = 0; i < sites_.size(); ++i) {
            const SiteNode& site = sites_[i];
            position[static_cast<std::size_t>(site.row)] = static_cast<int>(i);
            for (int k = 0; k < site.unitCount; ++k) {
                position[static_cast<std::size_t>(unitRows_[static_cast<std::size_t>(site.firstUnit + k)])] =
                    k;
            }
        }
        QModelIndexList to;
        to.reserve(from.size());
        for (qsizetype i = 0; i < from.size(); ++i) {
            // Take rows of site, unit, unit, site, unit, with a search that hides the first site:
            // position becomes {-1, -1, -1, 0, 0}. An index on the last unit was recorded as (3,
            // 4) and moves from site row 1 to site row 0, still as unit 0; one on the second unit
            // was recorded as (0, 2) and becomes invalid.
            const auto [siteRow, unitRow] = shown[static_cast<std::size_t>(i)];
            const int sitePosition = position[static_cast<std::size_t>(siteRow)];
            // Testing the site is enough, since units are shown or hidden with it. An invalid
            // entry is still added, because from and to are paired by place.
            if (sitePosition < 0) {
                to << QModelIndex();
            } else if (unitRow < 0) {
                to << createIndex(sitePosition, from[i].column(), SiteId(sitePosition));
            } else {
                to << createIndex(position[static_cast<std::size_t>(unitRow)], from[i].column(),
                                  UnitId(sitePosition));
            }
        }
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, hint);
}

}  // namespace kelvane
