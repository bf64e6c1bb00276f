#include "model/Alarmconsts.h"

#include <array>

#include "platform/Exception.h"
#include "platform/TextScan.h"

namespace kelvane {

namespace {

struct CodeTexts {
    const char* longName;
    const char* shortName;
    const char* abbrev;
};

constexpr std::array<CodeTexts, kAlarmCodeCount> kAlarmTexts{{
    {"SENSOR FAILURE", "Sensor", "SE"},
    {"SENSOR VARIANCE", "Variance", "VA"},
    {"LOW TEMPERATURE", "LowTemp", "LT"},
    {"HIGH TEMPERATURE", "HighTemp", "HT"},
    {"NO SENSORS", "NoSens", "NS"},
    {"TRIP FAILURE", "Trip", "TR"},
    {"FEED FAILURE", "Feed", "FE"},
    {"WATER FAILURE", "Water", "WA"},
    {"MAINS FAILURE", "Mains", "MA"},
    {"OUTPUT FAILURE", "Output", "OF"},
    {"MANUAL OVERRIDE", "Override", "OV"},
    {"SYSTEM ERROR", "System", "SY"},
    {"OUTPUT TIMEOUT", "Timeout", "TO"},
    {"BATTERY LOW", "Battery", "BA"},
    {"NETWORK FAILURE", "Network", "NE"},
    {"SYSTEM RESET", "Reset", "RE"},
}};

constexpr std::array<CodeTexts, kTripCodeCount> kTripTexts{{
    {"HIGH PRESSURE", "HP", "Hp"},
    {"EVAP PRESSURE 1", "LP1", "Lp1"},
    {"EVAP PRESSURE 2", "LP2", "Lp2"},
    {"EVAP TEMP 1", "EvapTs1", "Et1"},
    {"EVAP TEMP 2", "EvapTs2", "Et2"},
    {"DISCHARGE GAS", "DGT", "Dgt"},
    {"OPSS TRIP", "OPSS", "Ops"},
    {"COMPRESSOR TRIP", "CompTrip", "Cmp"},
    {"HP TRIP", "HPTrip", "Hpt"},
    {"EVAPORATOR TRIP", "EvapTrip", "Evt"},
    {"CONDENSER TRIP", "CondTrip", "Cdt"},
    {"AIR INLET TEMP", "AirIn1", "Ai1"},
    {"AIR OUTLET TEMP", "AirOut", "Ao"},
    {"LP TRIP", "LPTrip", "Lpt"},
    {"AIR INLET TEMP2", "AirIn2", "Ai2"},
    {"REMOTE OVERRIDE", "Remote", "Rmt"},
}};

struct AlarmName {
    std::string_view name;
    int bit;
};

// Names the log may use for an alarm, in lookup order: the long names, then other names for them.
constexpr std::array<AlarmName, 19> kAlarmNameTable{{
    {"SENSOR FAILURE", 0x0001},   {"SENSOR VARIANCE", 0x0002}, {"LOW TEMPERATURE", 0x0004},
    {"HIGH TEMPERATURE", 0x0008}, {"NO SENSORS", 0x0010},      {"TRIP FAILURE", 0x0020},
    {"FEED FAILURE", 0x0040},     {"WATER FAILURE", 0x0080},   {"MAINS FAILURE", 0x0100},
    {"OUTPUT FAILURE", 0x0200},   {"MANUAL OVERRIDE", 0x0400}, {"SYSTEM ERROR", 0x0800},
    {"OUTPUT TIMEOUT", 0x1000},   {"BATTERY LOW", 0x2000},     {"NETWORK FAILURE", 0x4000},
    {"SYSTEM RESET", 0x8000},     {"CONFIG ERROR", 0x0800},    {"HIGH READING", 0x0008},
    {"LOW READING", 0x0004},
}};

// Where a whole alarm name sits in kExactNames: a hash of its length and first and last bytes, which
// tells every name of the table apart.
constexpr std::size_t kExactSlots = 32;
constexpr std::size_t ExactSlot(std::string_view name) {
    return (static_cast<unsigned char>(name.front()) + 2u * static_cast<unsigned char>(name.back()) +
            20u * name.size()) %
           kExactSlots;
}

// The row of kAlarmNameTable for each slot (-1: none). A whole name is the first match of itself:
// no name of the table begins with another one.
constexpr std::array<int, kExactSlots> MakeExactNames() {
    std::array<int, kExactSlots> rows{};
    for (int& r : rows) r = -1;
    for (std::size_t i = 0; i < kAlarmNameTable.size(); ++i) {
        const std::size_t slot = ExactSlot(kAlarmNameTable[i].name);
        if (rows[slot] != -1) throw "two alarm names share a slot";
        if (kAlarmNameTable[i].name.size() < 8 || kAlarmNameTable[i].name.size() > 16)
            throw "two words do not compare this name";
        for (std::size_t j = 0; j < kAlarmNameTable.size(); ++j) {
            if (j != i && kAlarmNameTable[j].name.starts_with(kAlarmNameTable[i].name))
                throw "an alarm name begins with another";
        }
        rows[slot] = static_cast<int>(i);
    }
    return rows;
}
constexpr std::array<int, kExactSlots> kExactNames = MakeExactNames();

// Link-error code n is status bit n; its long text is what the log's link-error line holds.
constexpr std::array<CodeTexts, kLinkErrCodeCount> kLinkErrTable{{
    {"Portix Unknown Error", "Unknown", "ERR"},
    {"TAPI: Couldn't read config file", "Modem config missing", "TMC"},
    {"TAPI: Couldn't set config for device", "Modem config invalid", "TCI"},
    {"TAPI: Couldn't connect call", "No connection", "TCF"},
    {"Log download failed: Link exception", "Log transmission", "DLE"},
    {"Log download failed: Log corruption", "Log corruption", "DLC"},
    {"Corvane link: WriteFile failure", "Link WriteFile failure", "LWF"},
    {"Corvane link: User abort", "Link user abort", "LUA"},
    {"Corvane link: Link reset failure", "Link reset failure", "LRF"},
    {"Corvane link: Read/write op failure", "Link op failure", "LOF"},
}};

const char* TextOf(const CodeTexts& texts, CodeText form) {
    switch (form) {
        case CodeText::Abbrev:
            return texts.abbrev;
        case CodeText::Short:
            return texts.shortName;
        case CodeText::Long:
            break;
    }
    return texts.longName;
}

template <typename TextFn>
StringList BitsToList(std::uint32_t bits, CodeText form, TextFn text) {
    StringList list;
    for (int i = 0; bits != 0; ++i, bits >>= 1) {
        if (bits & 1u) list.push_back(text(i, form));
    }
    return list;
}

// One key line per code: its abbreviation, short and long name as comma text.
template <typename TextFn>
StringList KeyList(int count, TextFn text) {
    StringList list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        list.push_back(
            JoinCommaText({text(i, CodeText::Abbrev), text(i, CodeText::Short), text(i, CodeText::Long)}));
    return list;
}

}  // namespace

std::string AppAlarmStr(int index, CodeText form) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kAlarmCodeCount))
        throw Exception("AppAlarmStr: invalid index");
    return TextOf(kAlarmTexts[static_cast<std::size_t>(index)], form);
}

std::string AppTripStr(int index, CodeText form) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kTripCodeCount))
        throw Exception("AppTripStr: invalid index");
    return TextOf(kTripTexts[static_cast<std::size_t>(index)], form);
}

StringList AppAlarmStrList(std::uint32_t bits, CodeText form) { return BitsToList(bits, form, AppAlarmStr); }

StringList AppTripStrList(std::uint32_t bits, CodeText form) { return BitsToList(bits, form, AppTripStr); }

StringList AppAlarmKeyList() { return KeyList(kAlarmCodeCount, AppAlarmStr); }

StringList AppTripKeyList() { return KeyList(kTripCodeCount, AppTripStr); }

int AppAlarmCode(std::string_view name) {
    if (name.empty()) return 0x0080;
    // Logs mostly write whole names: one is found at once. Names have 8 to 16 bytes, so two words,
    // the second ending with the name, compare it whole.
    const int exact = kExactNames[ExactSlot(name)];
    if (exact >= 0) {
        const AlarmName& row = kAlarmNameTable[static_cast<std::size_t>(exact)];
        const std::size_t n = name.size();
        if (row.name.size() == n && LoadWord(row.name.data()) == LoadWord(name.data()) &&
            LoadWord(row.name.data() + n - 8) == LoadWord(name.data() + n - 8)) {
            return row.bit;
        }
    }
    for (const AlarmName& row : kAlarmNameTable) {
        // The first byte rules out most rows before a whole comparison.
        if (row.name[0] == name[0] && row.name.starts_with(name)) return row.bit;
    }
    return 0;
}

int AppLinkErrCode(std::string_view text) {
    for (int code = 1; code < kLinkErrCodeCount; ++code) {
        if (text.find(kLinkErrTable[static_cast<std::size_t>(code)].longName) != std::string_view::npos)
            return code;
    }
    return 0;
}

StringList AppLinkErrStrList(std::uint32_t bits, CodeText form) {
    StringList list;
    // Bits above the last code have no text and are skipped.
    for (int n = 0; bits != 0 && n < kLinkErrCodeCount; ++n, bits >>= 1) {
        if (bits & 1u) list.push_back(TextOf(kLinkErrTable[static_cast<std::size_t>(n)], form));
    }
    return list;
}

}  // namespace kelvane
