#include "model/SiteTree.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <numeric>
#include <string_view>

#include "model/Alarmconsts.h"
#include "model/SiteName.h"
#include "platform/DateTime.h"

namespace kelvane {

namespace {

constexpr std::int64_t kDayOffset = std::int64_t{1} << 22;  // days -4,194,304 to 4,194,303

bool AttemptFollows(const TreeRow& row) { return row.lastAttempt != row.lastConnect; }

std::string SiteDateText(const TreeRow& row) {
    std::string text = FormatDateByPattern(kTreeDateFormat, row.lastConnect);
    if (AttemptFollows(row)) {
        text += " (";
        text += FormatDateByPattern(kTreeDateFormat, row.lastAttempt);
        text += ")";
    }
    return text;
}

// The day a date text shows, and whether it lies outside the days a sort key holds.
std::int64_t KeyDay(TDateTime value, bool& clamped) {
    const std::int64_t whole = static_cast<std::int64_t>(DateOf(value));
    clamped = clamped || whole < -kDayOffset || whole > kDayOffset - 1;
    return std::clamp<std::int64_t>(whole, -kDayOffset, kDayOffset - 1) + kDayOffset;
}

// The Date/Time key of a site row, in the order of its text "last connect (last attempt)": the day
// of the last connection, whether a different last attempt follows, the day of that attempt.
std::int64_t SiteDateKey(const TreeRow& row, bool& clamped) {
    const bool attemptFollows = AttemptFollows(row);
    const std::int64_t connectDay = KeyDay(row.lastConnect, clamped);
    return (connectDay << 24) | (std::int64_t{attemptFollows} << 23) |
           (attemptFollows ? KeyDay(row.lastAttempt, clamped) : 0);
}

std::string CodesOr(const StringList& names, const char* none) {
    return names.empty() ? std::string(none) : JoinCommaText(names);
}

// The place of every 16-bit code set's abbreviated text among all such texts in byte order, equal
// sets of texts sharing a place: comparing places compares the texts without making them.
using CodeRanks = std::vector<std::uint16_t>;
CodeRanks RankCodeTexts(StringList (*list)(std::uint32_t, CodeText)) {
    constexpr std::size_t kSets = std::size_t{1} << 16;
    std::vector<std::string> texts(kSets);
    for (std::size_t bits = 0; bits < kSets; ++bits)
        texts[bits] = JoinCommaText(list(static_cast<std::uint32_t>(bits), CodeText::Abbrev));
    std::vector<std::uint32_t> order(kSets);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&texts](std::uint32_t a, std::uint32_t b) {
        return texts[a] < texts[b];  // std::string orders by unsigned bytes, as compare does
    });
    CodeRanks ranks(kSets);
    std::uint16_t rank = 0;
    for (std::size_t i = 0; i < kSets; ++i) {
        if (i > 0 && texts[order[i]] != texts[order[i - 1]]) ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

const CodeRanks& AlarmRanks() {
    static const CodeRanks ranks = RankCodeTexts(AppAlarmStrList);
    return ranks;
}

const CodeRanks& TripRanks() {
    static const CodeRanks ranks = RankCodeTexts(AppTripStrList);
    return ranks;
}

int Sign(std::int64_t difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// Code sets of rows that show them: only codes 0-15 exist, and building a row with others throws.
int CompareCodes(const CodeRanks& ranks, std::uint32_t a, std::uint32_t b) {
    return Sign(std::int64_t{ranks[a & 0xFFFFu]} - std::int64_t{ranks[b & 0xFFFFu]});
}

// "Unit n" of a unit row, written into buffer without the heap.
std::string_view UnitName(const TreeRow& row, std::array<char, 24>& buffer) {
    std::memcpy(buffer.data(), "Unit ", 5);
    const auto end = std::to_chars(buffer.data() + 5, buffer.data() + buffer.size(), row.unitNumber).ptr;
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

std::string_view RowName(const TreeRow& row, std::array<char, 24>& buffer) {
    return row.level == 0 ? std::string_view(row.site->Name) : UnitName(row, buffer);
}

// Orders rows of one level whose Date/Time, Alarms, Conns or Mins sort numbers are equal by text.
int CompareEqualKeys(const TreeRow& a, const TreeRow& b, TreeRow::Column column) {
    const bool site = a.level == 0;
    switch (column) {
        case TreeRow::DateTime:
            if (site) return 0;  // equal days (SiteDateKey compares texts when days are clamped)
            return CompareCodes(TripRanks(), a.trips, b.trips);
        case TreeRow::Alarms:
            // Kinds 0 ("none") and 1 ("AL??") show one text each.
            if (a.alarms == 0) return 0;
            return CompareCodes(AlarmRanks(), a.alarms, b.alarms);
        default:
            return 0;  // equal counts and seconds show equal texts; a unit row shows none
    }
}

}  // namespace

std::string TreeRowText(const TreeRow& row, TreeRow::Column column, const Locale& locale) {
    const bool site = row.level == 0;
    switch (column) {
        case TreeRow::SiteUnit:
            return site ? row.site->Name : "Unit " + std::to_string(row.unitNumber);
        case TreeRow::DateTime:
            return site ? SiteDateText(row) : CodesOr(AppTripStrList(row.trips, CodeText::Abbrev), "");
        case TreeRow::Alarms:
            if (site && row.alarms == 0) return row.trips != 0 ? "AL??" : "none";
            return CodesOr(AppAlarmStrList(row.alarms, CodeText::Abbrev), "none");
        case TreeRow::Conns:
            return site ? std::to_string(row.conns) : std::string();
        case TreeRow::Mins:
            return site ? locale.FormatMinutes(row.seconds) : std::string();
        default:
            return {};
    }
}

std::int64_t TreeRowSortNumber(const TreeRow& row, TreeRow::Column column) {
    const bool site = row.level == 0;
    bool clamped = false;
    switch (column) {
        case TreeRow::DateTime:
            return site ? SiteDateKey(row, clamped) : 0;
        case TreeRow::Alarms:
            return row.alarms != 0 ? 2 : (site && row.trips != 0 ? 1 : 0);
        case TreeRow::Conns:
            return site ? row.conns : -1;
        case TreeRow::Mins:
            return site ? std::int64_t{row.seconds} : -1;
        default:
            return 0;
    }
}

std::vector<TreeRow> BuildTreeRows(const TAlSiteList& sites) {
    // Sized once: growing a vector of a million rows moves every row many times over.
    std::size_t rowCount = static_cast<std::size_t>(sites.Count());
    for (int i = 0; i < sites.Count(); ++i)
        rowCount += static_cast<std::size_t>(sites.SiteAt(i)->UnitCount());
    std::vector<TreeRow> rows(rowCount);
    std::size_t next = 0;
    for (int i = 0; i < sites.Count(); ++i) {
        TAlSite* site = sites.SiteAt(i);
        TreeRow& siteRow = rows[next++];
        siteRow.site = site;
        siteRow.lastConnect = site->LastConnect;
        siteRow.lastAttempt = site->LastAttempt;
        site->ConnStatsInFilter(siteRow.conns, siteRow.seconds);
        siteRow.noConnection = siteRow.conns <= 0;

        // The site's alarms are the union of its units' alarms, so one loop over the units gives both.
        for (int j = 0; j < site->UnitCount(); ++j) {
            TAlUnit* unit = site->UnitAt(j);
            TreeRow& unitRow = rows[next++];
            unitRow.level = 1;
            unitRow.site = site;
            unitRow.unit = unit;
            unitRow.unitNumber = unit->Number;
            unitRow.alarms = unit->AlarmBitsInFilter();
            unitRow.trips = unit->TripBitsInFilter();
            // Codes above 15 have no text: building throws for them here, as making their text would.
            if ((unitRow.alarms | unitRow.trips) >> 16 != 0) {
                AppAlarmStrList(unitRow.alarms, CodeText::Abbrev);
                AppTripStrList(unitRow.trips, CodeText::Abbrev);
            }
            siteRow.alarms |= unitRow.alarms;
            if (unitRow.trips != 0) siteRow.trips = 1;
        }
    }
    return rows;
}

int CompareTreeRows(const TreeRow& a, const TreeRow& b, TreeRow::Column column) {
    if (column == TreeRow::SiteUnit) {
        std::array<char, 24> bufferA;
        std::array<char, 24> bufferB;
        return CompareSiteNames(RowName(a, bufferA), RowName(b, bufferB));
    }
    if (column == TreeRow::DateTime && a.level == 0) {
        bool clamped = false;
        const std::int64_t keyA = SiteDateKey(a, clamped);
        const std::int64_t keyB = SiteDateKey(b, clamped);
        if (keyA != keyB) return keyA < keyB ? -1 : 1;
        if (!clamped) return 0;  // equal days show equal texts
        const int order = SiteDateText(a).compare(SiteDateText(b));
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    const std::int64_t numberA = TreeRowSortNumber(a, column);
    const std::int64_t numberB = TreeRowSortNumber(b, column);
    if (numberA != numberB) return numberA < numberB ? -1 : 1;
    return CompareEqualKeys(a, b, column);
}

}  // namespace kelvane
