#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/AlSiteList.h"
#include "platform/Locale.h"

namespace kelvane {

// One row of the site tree: a site (level 0) or one of its units (level 1). A row keeps the numbers
// its cells are made from; TreeRowText makes a cell's text from them when it is shown or printed.
struct TreeRow {
    enum Column { SiteUnit, DateTime, Alarms, Conns, Mins, ColumnCount };

    int level = 0;
    bool noConnection = false;  // a site with no successful attempt in its window (drawn grey)
    std::int32_t conns = 0;     // a site's successful connections in its window
    std::uint32_t seconds = 0;  // a site's seconds online in its window
    std::uint32_t alarms = 0;   // a unit's alarm bits; a site's: the union of its units' alarms
    std::uint32_t trips = 0;    // a unit's trip bits; a site's: nonzero when any unit trips
    int unitNumber = 0;         // a unit's number, kept as the row was built
    TDateTime lastConnect = 0;  // a site's last connection
    TDateTime lastAttempt = 0;  // a site's last attempt
    TAlSite* site = nullptr;    // the row's site (also set on unit rows); a site row shows its Name
    TAlUnit* unit = nullptr;    // the row's unit, null on site rows
};

// Date format of the tree's Date/Time column.
inline constexpr const char* kTreeDateFormat = "yyyy-mm-dd";

// The text of one cell: the same for the window and for the report of the tree.
std::string TreeRowText(const TreeRow& row, TreeRow::Column column, const Locale& locale);

// What a column sorts by before its text (CompareTreeRows): the Conns count, the Mins seconds online,
// the Date/Time days of the last connection and attempt, the Alarms kind (0 "none", 1 "AL??", 2
// codes); -1 in the Conns and Mins of a unit row, which show nothing there; 0 otherwise.
std::int64_t TreeRowSortNumber(const TreeRow& row, TreeRow::Column column);

// Orders two rows of one level by a column: Site/Unit by name with A-Z folded to a-z, as the site
// list orders names; the other columns by their sort number, then by their text byte by byte.
// Negative when a sorts first, positive when b does, 0 when the column holds equal keys.
int CompareTreeRows(const TreeRow& a, const TreeRow& b, TreeRow::Column column);

// The rows of the site tree for a filtered list: each site in list order followed by its units.
std::vector<TreeRow> BuildTreeRows(const TAlSiteList& sites);

}  // namespace kelvane
