// The alarm, trip and link-error code tables and the texts made from them.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "TestSupport.h"
#include "model/Alarmconsts.h"

namespace kelvane {
namespace {

using test::ThrowsMessage;

// One row of expected texts for a code. The tables below fill it by position, so every row must
// keep the order long name, short name, abbreviation. The row's place in its table is the code's
// index, so a row moved or inserted shifts the bit expected for every row after it. The tests
// compare these rows with what the model's functions return, from code to text and from text back
// to code.
struct CodeTexts {
    const char* longName;
    const char* shortName;
    const char* abbreviation;
};

// Alarm index i is bit 1 << i.
const CodeTexts kAlarms[kAlarmCodeCount] = {
    {"SENSOR FAILURE", "Sensor", "SE"},    {"SENSOR VARIANCE", "Variance", "VA"},
    {"LOW TEMPERATURE", "LowTemp", "LT"},  {"HIGH TEMPERATURE", "HighTemp", "HT"},
    {"NO SENSORS", "NoSens", "NS"},        {"TRIP FAILURE", "Trip", "TR"},
    {"FEED FAILURE", "Feed", "FE"},        {"WATER FAILURE", "Water", "WA"},
    {"MAINS FAILURE", "Mains", "MA"},      {"OUTPUT FAILURE", "Output", "OF"},
    {"MANUAL OVERRIDE", "Override", "OV"}, {"SYSTEM ERROR", "System", "SY"},
    {"OUTPUT TIMEOUT", "Timeout", "TO"},   {"BATTERY LOW", "Battery", "BA"},
    {"NETWORK FAILURE", "Network", "NE"},  {"SYSTEM RESET", "Reset", "RE"},
};

// Trip index i is bit 1 << i.
const CodeTexts kTrips[kTripCodeCount] = {
    {"HIGH PRESSURE", "HP", "Hp"},         {"EVAP PRESSURE 1", "LP1", "Lp1"},
    {"EVAP PRESSURE 2", "LP2", "Lp2"},     {"EVAP TEMP 1", "EvapTs1", "Et1"},
    {"EVAP TEMP 2", "EvapTs2", "Et2"},     {"DISCHARGE GAS", "DGT", "Dgt"},
    {"OPSS TRIP", "OPSS", "Ops"},          {"COMPRESSOR TRIP", "CompTrip", "Cmp"},
    {"HP TRIP", "HPTrip", "Hpt"},          {"EVAPORATOR TRIP", "EvapTrip", "Evt"},
    {"CONDENSER TRIP", "CondTrip", "Cdt"}, {"AIR INLET TEMP", "AirIn1", "Ai1"},
    {"AIR OUTLET TEMP", "AirOut", "Ao"},   {"LP TRIP", "LPTrip", "Lpt"},
    {"AIR INLET TEMP2", "AirIn2", "Ai2"},  {"REMOTE OVERRIDE", "Remote", "Rmt"},
};

// Link-error code n is Status bit n: long text (as in the log), short text, three-letter code.
const CodeTexts kLinkErrors[kLinkErrCodeCount] = {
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
};

// Each text form of a code, with the entry of the table that holds it.
struct FormCase {
    CodeText form;
    // A pointer to member, so one loop can check every form: kAlarms[i].*f.text reads whichever
    // column of row i this form selects.
    const char* CodeTexts::*text;
};
const FormCase kForms[] = {
    {CodeText::Abbrev, &CodeTexts::abbreviation},
    {CodeText::Short, &CodeTexts::shortName},
    {CodeText::Long, &CodeTexts::longName},
};

TEST(CodeTexts, EveryIndexInEveryForm) {
    for (const FormCase& f : kForms) {
        // Cast to a plain number so that a failure message can print the form.
        const int form = static_cast<int>(f.form);
        for (int i = 0; i < kAlarmCodeCount; ++i)
            EXPECT_EQ(AppAlarmStr(i, f.form), kAlarms[i].*f.text) << "alarm " << i << " form " << form;
        for (int i = 0; i < kTripCodeCount; ++i)
            EXPECT_EQ(AppTripStr(i, f.form), kTrips[i].*f.text) << "trip " << i << " form " << form;
    }
    // A trip abbreviation may be shorter than three letters.
    EXPECT_EQ(AppTripStr(12, CodeText::Abbrev), "Ao");
}

// 16 is the first index past the table. 31 and 32 lie on either side of the width of a 32-bit
// mask, and the negative values would slip past a check of the upper bound alone. The message
// carries the name of the function called, so alarm and trip failures can be told apart.
TEST(CodeTexts, IndexOutsideTheTableIsRefused) {
    for (int index : {16, 17, 31, 32, INT_MAX, -1, INT_MIN}) {
        EXPECT_TRUE(ThrowsMessage([&] { AppAlarmStr(index, CodeText::Short); }, "AppAlarmStr: invalid index"))
            << index;
        EXPECT_TRUE(ThrowsMessage([&] { AppTripStr(index, CodeText::Short); }, "AppTripStr: invalid index"))
            << index;
    }
}

// Bit i selects row i, lowest bit first. 0x0005 has bits 0 and 2, giving SE and LT; 0x1002 has
// bits 1 and 12, giving Lp1 and Ao; 0x8000 is bit 15 alone.
TEST(CodeTextLists, OneTextPerBitInAscendingOrder) {
    EXPECT_EQ(AppAlarmStrList(0x0005, CodeText::Abbrev), (StringList{"SE", "LT"}));
    EXPECT_EQ(AppAlarmStrList(0x8001, CodeText::Short), (StringList{"Sensor", "Reset"}));
    EXPECT_EQ(AppTripStrList(0x1002, CodeText::Abbrev), (StringList{"Lp1", "Ao"}));
    EXPECT_EQ(AppTripStrList(0x8000, CodeText::Long), (StringList{"REMOTE OVERRIDE"}));

    // With all sixteen bits set the result must equal the whole column in table order, so a
    // missing, doubled or misplaced text fails the comparison.
    StringList allAlarms, allTrips;
    for (const auto& t : kAlarms) allAlarms.push_back(t.longName);
    for (const auto& t : kTrips) allTrips.push_back(t.abbreviation);
    EXPECT_EQ(AppAlarmStrList(0xFFFF, CodeText::Long), allAlarms);
    EXPECT_EQ(AppTripStrList(0xFFFF, CodeText::Abbrev), allTrips);
}

// An empty mask is valid input and gives an empty list, not an exception.
TEST(CodeTextLists, NoBitsGiveNone) {
    EXPECT_TRUE(AppAlarmStrList(0, CodeText::Abbrev).empty());
    EXPECT_TRUE(AppTripStrList(0, CodeText::Abbrev).empty());
}

// 0x10000 is bit 16, the first without a row. 0x10001 also holds the valid bit 0, yet the whole
// call must throw and not return a partial list. The message expected is the one the single-text
// function gives for a bad index.
TEST(CodeTextLists, BitAbove15IsRefused) {
    for (std::uint32_t bits : {0x10000u, 0x10001u, 0x80000000u}) {
        EXPECT_TRUE(
            ThrowsMessage([&] { AppAlarmStrList(bits, CodeText::Abbrev); }, "AppAlarmStr: invalid index"))
            << bits;
        EXPECT_TRUE(
            ThrowsMessage([&] { AppTripStrList(bits, CodeText::Abbrev); }, "AppTripStr: invalid index"))
            << bits;
    }
}

TEST(KeyLists, AbbreviationShortAndLongNameOfEachCode) {
    const StringList alarmKey = AppAlarmKeyList();
    // Asserted, not just expected, because the loop below indexes the list and must not run past
    // its end.
    ASSERT_EQ(alarmKey.size(), 16u);
    for (int i = 0; i < kAlarmCodeCount; ++i) {
        const auto& t = kAlarms[i];
        EXPECT_EQ(alarmKey[static_cast<std::size_t>(i)],
                  std::string(t.abbreviation) + "," + t.shortName + ",\"" + t.longName + "\"");
    }
    // Written out in full, so that the format is also checked apart from the concatenation in the
    // loop: only the long name is quoted, and no blanks follow the commas.
    EXPECT_EQ(alarmKey[0], "SE,Sensor,\"SENSOR FAILURE\"");

    const StringList tripKey = AppTripKeyList();
    ASSERT_EQ(tripKey.size(), 16u);
    for (int i = 0; i < kTripCodeCount; ++i) {
        const auto& t = kTrips[i];
        EXPECT_EQ(tripKey[static_cast<std::size_t>(i)],
                  std::string(t.abbreviation) + "," + t.shortName + ",\"" + t.longName + "\"");
    }
    EXPECT_EQ(tripKey[5], "Dgt,DGT,\"DISCHARGE GAS\"");
}

// The way back from text to code gives the bit, not the index: row 0 gives 1 and row 15 gives
// 0x8000.
TEST(AlarmCode, LongNamesMatchTheirOwnBits) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(AppAlarmCode(kAlarms[i].longName), 1 << i) << kAlarms[i].longName;
}

TEST(AlarmCode, OtherNamesPrefixesAndMisses) {
    struct Case {
        const char* name;
        // The mask expected, where 0 means that the name matches nothing.
        int bit;
    };
    // Several names may share a bit: CONFIG ERROR gives 0x0800, as SYSTEM ERROR does. The empty
    // name has a result of its own, 0x0080; taken as the beginning of a name it would match the
    // first row and give 0x0001. SYSTEM begins both SYSTEM ERROR and SYSTEM RESET and gives the
    // earlier one, 0x0800, while SYSTEM R can only be the later, 0x8000.
    const Case cases[] = {
        {"CONFIG ERROR", 0x0800},
        {"HIGH READING", 0x0008},
        {"LOW READING", 0x0004},
        {"", 0x0080},
        // A beginning of a name: the first row in table order that begins with it.
        {"SENSOR", 0x0001},
        {"S", 0x0001},
        {"SENSOR V", 0x0002},
        {"SYSTEM", 0x0800},
        {"SYSTEM R", 0x8000},
        {"H", 0x0008},
        {"HIGH R", 0x0008},
        {"L", 0x0004},
        {"LOW R", 0x0004},
        {"M", 0x0100},
        {"MAN", 0x0400},
        {"OUTPUT", 0x0200},
        {"OUTPUT T", 0x1000},
        {"N", 0x0010},
        {"NE", 0x4000},
        {"C", 0x0800},
        {"T", 0x0020},
        // Case matters; nothing may follow a full name.
        {"sensor failure", 0},
        {"Sensor", 0},
        {"SENSOR FAILURE ", 0},
        {"SENSOR FAILURES", 0},
        {" SENSOR FAILURE", 0},
        {"ALARM", 0},
        {"X", 0},
        // The length and the first and last byte of a name, another byte inside.
        {"SENSOR FXILURE", 0},
        {"HIGH TEMPERATUR E", 0},
        {"SYSTEM RESXT", 0},
        {"OUTPUT TIMEOXT", 0},
        {"LOW READINGG", 0},
        {"XONFIG ERROR", 0},
        {"NETWORK FAILURf", 0},
    };
    // The brackets make an empty name or a blank at either end visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(AppAlarmCode(c.name), c.bit) << "[" << c.name << "]";
}

TEST(LinkErrCode, FirstCodeWhoseTextOccursInTheLine) {
    // Starts at 1 because 0 is also the answer for a text that matches nothing, so a match of code
    // 0 could not be told from a miss.
    for (int code = 1; code <= 9; ++code) {
        // Text before and after the known one shows that it is searched for within the line, not
        // compared with the whole of it.
        const std::string line = std::string("Portix Error: ") + kLinkErrors[code].longName + " (retry 2)";
        EXPECT_EQ(AppLinkErrCode(line), code) << line;
        EXPECT_EQ(AppLinkErrCode(kLinkErrors[code].longName), code);
    }
    struct Case {
        const char* text;
        int code;
    };
    // In the first case User abort, code 7, stands earlier in the line, but code 3 is the lower
    // one and wins. The lower-case text gives 0 because letter case counts.
    const Case cases[] = {
        // Code order decides, not the position in the line.
        {"Portix Error: Corvane link: User abort after TAPI: Couldn't connect call", 3},
        {"Portix Error: Portix Unknown Error", 0},
        {"Portix Error: modem on fire", 0},
        {"Portix Error: tapi: couldn't connect call", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AppLinkErrCode(c.text), c.code) << c.text;
}

// 0x089 is 128 + 8 + 1, so bits 0, 3 and 7 are set and rows 0, 3 and 7 are expected in each form.
TEST(LinkErrTexts, FormsOfTheSetBits) {
    EXPECT_EQ(AppLinkErrStrList(0x089, CodeText::Short),
              (StringList{"Unknown", "No connection", "Link user abort"}));
    EXPECT_EQ(AppLinkErrStrList(0x089, CodeText::Abbrev), (StringList{"ERR", "TCF", "LUA"}));
    EXPECT_EQ(
        AppLinkErrStrList(0x089, CodeText::Long),
        (StringList{"Portix Unknown Error", "TAPI: Couldn't connect call", "Corvane link: User abort"}));

    StringList longTexts, shortTexts, codes;
    for (const auto& t : kLinkErrors) {
        longTexts.push_back(t.longName);
        shortTexts.push_back(t.shortName);
        codes.push_back(t.abbreviation);
    }
    // 0x3FF sets bits 0 to 9, one for each row of the table.
    EXPECT_EQ(AppLinkErrStrList(0x3FF, CodeText::Long), longTexts);
    EXPECT_EQ(AppLinkErrStrList(0x3FF, CodeText::Short), shortTexts);
    EXPECT_EQ(AppLinkErrStrList(0x3FF, CodeText::Abbrev), codes);
}

// Link errors differ here from alarms and trips, whose lists throw on a bit without a row. 0x400
// is bit 10, one past the last code, and gives an empty list. 0x80000201 has bits 0, 9 and 31: the
// first two give ERR and LOF, and bit 31 is passed over.
TEST(LinkErrTexts, NoBitsGiveNoneAndBitsAboveTheLastCodeAreSkipped) {
    EXPECT_TRUE(AppLinkErrStrList(0, CodeText::Short).empty());
    EXPECT_TRUE(AppLinkErrStrList(0x400, CodeText::Short).empty());
    EXPECT_EQ(AppLinkErrStrList(0x80000201u, CodeText::Abbrev), (StringList{"ERR", "LOF"}));
}

}  // namespace
}  // namespace kelvane
