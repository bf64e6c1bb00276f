#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/AlarmSite.h"
#include "platform/Locale.h"

namespace kelvane {

// One row of the site tree: a site (level 0) or one of its units (level 1).
struct TreeRow {
    enum Column { SiteUnit, DateTime, Alarms, Conns, Mins, ColumnCount };

    int level = 0;
    std::array<std::string, ColumnCount> texts;
    // What each column sorts by before its text (CompareTreeRows): the Conns count, the Mins seconds
    // online, the Date/Time days of the last connection and attempt, the Alarms kind (0 "none",
    // 1 "AL??", 2 codes); -1 in the Conns and Mins of a unit row, which show nothing there.
    std::array<std::int64_t, ColumnCount> sortNumbers{};
    bool grey = false;        // a site with no successful attempt in its window
    TAlSite* site = nullptr;  // the row's site (also set on unit rows)
    TAlUnit* unit = nullptr;  // the row's unit, null on site rows
};

// Date format of the tree's Date/Time column.
inline constexpr const char* kTreeDateFormat = "yyyy-mm-dd";

// Orders two rows of one level by a column: Site/Unit by name with A-Z folded to a-z, as the site
// list orders names; the other columns by their sort number, then by their text byte by byte.
// Negative when a sorts first, positive when b does, 0 when the column holds equal keys.
int CompareTreeRows(const TreeRow& a, const TreeRow& b, TreeRow::Column column);

// The rows of the site tree for a filtered list: each site in list order followed by its units.
std::vector<TreeRow> BuildTreeRows(const TAlSiteList& sites, const Locale& locale);

}  // namespace kelvane
