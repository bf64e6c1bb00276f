// Bad input at the edges of the numbers: unit numbers and trip bits beyond their ranges, and very
// many sites.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BadInputSupport.h"
#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "model/SiteTree.h"
#include "reports/ConnReport.h"
#include "reports/SiteReport.h"

namespace kelvane {
namespace {

using namespace std::string_literals;
using namespace bad_input_test;
using namespace test;

// ---------------------------------------------------------------------------------------------
// Numbers at the edges of their range

TEST(BadInputNumbers, UnitNumbersAtTheEdgesOfTheirRange) {
    struct Case {
        std::string line;
        std::optional<std::int32_t> unit;  // the unit recorded, or none
        std::string error;                 // the prompt's message when none
    };
    // The value decides, not the digit count: 000000000002147483647 has 21 digits and is accepted,
    // while 2147483648 is one too many and is refused. The low end mirrors this, with -2147483648
    // recorded and -2147483649 refused. Alarm and trip lines are both tried, since each has to
    // read the unit number.
    const Case cases[] = {
        {"Unit -2147483648 alarms: \"SENSOR FAILURE\"", INT32_MIN, ""},
        {"Unit -2147483648 trips: 1", INT32_MIN, ""},
        {"Unit 2147483647 alarms: \"SENSOR FAILURE\"", INT32_MAX, ""},
        {"Unit 2147483647 trips: 1", INT32_MAX, ""},
        {"Unit +2147483647 trips: 1", INT32_MAX, ""},
        {"Unit 000000000002147483647 trips: 1", INT32_MAX, ""},
        {"Unit 2147483648 alarms: \"SENSOR FAILURE\"", std::nullopt, "Unit - no number"},
        {"Unit 2147483648 trips: 1", std::nullopt, "Unit - no number"},
        {"Unit -2147483649 alarms: \"SENSOR FAILURE\"", std::nullopt, "Unit - no number"},
        {"Unit -2147483649 trips: 1", std::nullopt, "Unit - no number"},
        {"Unit 99999999999999999999999 trips: 1", std::nullopt, "Unit - no number"},
        {"Unit - trips: 1", std::nullopt, "Unit - no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PromptRecorder prompts;
        TAlSiteList sites;
        TBrelLogParser(Locale::Default(), prompts.Callback())
            .ParseText(kAlphaHeader + "\n" + c.line + "\n", sites);
        // The header alone creates the site, so it is there even when the unit line is refused.
        // The assertion stops the test before SiteAt(0) is dereferenced on an empty list.
        ASSERT_EQ(sites.Count(), 1);
        const TAlSite& site = *sites.SiteAt(0);
        if (c.unit) {
            EXPECT_TRUE(prompts.prompts.empty());
            ASSERT_EQ(site.UnitCount(), 1);
            EXPECT_EQ(site.UnitAt(0)->Number, *c.unit);
            // Lookup by number must give the very object that the index gives, so pointers are
            // compared rather than contents.
            EXPECT_EQ(site.FindUnit(*c.unit), site.UnitAt(0));
        } else {
            EXPECT_EQ(prompts.prompts, (std::vector<Prompt>{ErrorPrompt(c.error, 2, c.line)}));
            EXPECT_EQ(site.UnitCount(), 0);
        }
    }

    // Both ends in one site: in numeric order, and shown whole in the tree.
    TAlSiteList sites;
    // The units come in falling order, so a list that kept file order would fail. Ordering by
    // subtraction would fail too, because 2147483647 - (-2147483648) does not fit in 32 bits.
    TBrelLogParser(Locale::Default())
        .ParseText(kAlphaHeader +
                       "\nOnline: 60\nUnit 2147483647 trips: 1\nUnit 0 trips: 1\nUnit -2147483648 trips: 1\n",
                   sites);
    sites.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 30), 0});
    std::vector<std::string> names;
    for (const TreeRow& row : BuildTreeRows(sites)) {
        // Unit rows are at level 1; the site's own row is skipped, which leaves just the three
        // names to compare.
        if (row.level == 1) names.push_back(TreeRowText(row, TreeRow::SiteUnit, Locale::Default()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Unit -2147483648", "Unit 0", "Unit 2147483647"}));
}

TEST(BadInputNumbers, TripBitsBeyondTheCodesAreStoredButNeverShown) {
    // Sixteen codes for bits 0 to 15. The case 000000001 pins Hp to bit 0.
    const std::string allCodes = "Hp,Lp1,Lp2,Et1,Et2,Dgt,Ops,Cmp,Hpt,Evt,Cdt,Ai1,Ao,Lpt,Ai2,Rmt";
    struct Case {
        std::string hex;
        std::optional<std::uint32_t> stored;  // the trip bits recorded, or none
        std::string error;
        std::string shown;     // the unit row's trip codes
        std::string siteCell;  // the site row's Alarms cell
    };
    // Here too the value counts and not the length: 0FFFFFFFF and 100000000 both have nine digits,
    // but only the second exceeds 32 bits. 10000 is bit 16, the first one past the codes, so it is
    // stored and yet shows nothing.
    const Case cases[] = {
        {"FFFFFFFF", 0xFFFFFFFFu, "", allCodes, "AL??"},
        {"ffffffff", 0xFFFFFFFFu, "", allCodes, "AL??"},
        {"0FFFFFFFF", 0xFFFFFFFFu, "", allCodes, "AL??"},
        {"000000001", 0x1u, "", "Hp", "AL??"},
        {"FFFF0000", 0xFFFF0000u, "", "", "none"},  // nothing among codes 0-15
        {"10000", 0x10000u, "", "", "none"},
        {"100000000", std::nullopt, "Unit trips - no trips", "", "none"},
        {"FFFFFFFFF", std::nullopt, "Unit trips - no trips", "", "none"},
        {"xyz", std::nullopt, "Unit trips - no trips", "", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const std::string line = "Unit 3 trips: " + c.hex;
        PromptRecorder prompts;
        TAlSiteList sites;
        TBrelLogParser(Locale::Default(), prompts.Callback())
            .ParseText(kAlphaHeader + "\nOnline: 60\n" + line + "\n", sites);
        sites.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 30), 0});
        ASSERT_EQ(sites.Count(), 1);
        const TAlSite& site = *sites.SiteAt(0);
        if (c.stored) {
            EXPECT_TRUE(prompts.prompts.empty());
            ASSERT_EQ(site.UnitCount(), 1);
            ASSERT_EQ(site.UnitAt(0)->Trips().Count(), 1);
            EXPECT_EQ(site.UnitAt(0)->Trips().At(0).Bits, *c.stored);
            // The filtered bits keep the low half only: FFFF0000 is stored whole but gives 0 here,
            // and FFFFFFFF gives FFFF.
            EXPECT_EQ(site.UnitAt(0)->TripBitsInFilter(), *c.stored & 0xFFFFu);
        } else {
            // The header and the Online line come first, so the faulty line is number 3.
            EXPECT_EQ(prompts.prompts, (std::vector<Prompt>{ErrorPrompt(c.error, 3, line)}));
            EXPECT_EQ(site.UnitCount(), 0);
        }

        const std::vector<TreeRow> rows = BuildTreeRows(sites);
        // A unit whose bits match no code still has its row in the tree; a refused line adds no
        // unit and leaves the site row alone. The assertion also guards rows[1] below.
        ASSERT_EQ(rows.size(), c.stored ? 2u : 1u);
        EXPECT_EQ(TreeRowText(rows[0], TreeRow::Alarms, Locale::Default()), c.siteCell);
        if (c.stored) {
            EXPECT_EQ(TreeRowText(rows[1], TreeRow::DateTime, Locale::Default()), c.shown);
        }

        // The site report's unit line and summary (a line followed by an empty one) show the same
        // codes, and nothing beyond them.
        SiteReportOptions options;
        options.separator = FieldSeparator::Tab;
        options.filterDates = options.columnHeadings = false;
        options.unitLines = true;
        const ReportLines unitLines = SiteReport(sites, options, Locale::Default(), At(2006, 12, 1)).Build();
        // The same options object serves both reports, so unit lines are switched off again before
        // the summary is built.
        options.unitLines = false;
        options.siteAlarms = true;
        const ReportLines summary = SiteReport(sites, options, Locale::Default(), At(2006, 12, 1)).Build();
        // Empty codes cover two situations, bits outside the codes and a refused line, and both
        // reports look the same for them. Unlike the tree, the report leaves out the line of a
        // unit with nothing to show.
        if (c.shown.empty()) {
            EXPECT_EQ(unitLines, (ReportLines{"Alpha\t17/11/2006\t17/11/2006"}));
            EXPECT_EQ(summary, (ReportLines{"Alpha\t17/11/2006\t17/11/2006\t\t", ""}));
        } else {
            EXPECT_EQ(unitLines, (ReportLines{"Alpha\t17/11/2006\t17/11/2006", " \tUnit3\t\t" + c.shown}));
            // The blank after the codes belongs to the expected text.
            EXPECT_EQ(summary, (ReportLines{"Alpha\t17/11/2006\t17/11/2006\t\tU3:" + c.shown + " ", ""}));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Very many sites

TEST(BadInputManySites, AHundredThousandSitesAreAllThereInOrderAndFoundInAnyCase) {
    constexpr int kSites = 100000;
    // The fixed seed gives the generator the same sequence on every run, so a failure can be
    // repeated.
    std::mt19937 rng(42);
    std::vector<std::string> names;
    names.reserve(kSites);
    for (int i = 0; i < kSites; ++i) {
        // The numbers are distinct because 1000003 is prime and i stays below it; for example, i =
        // 127 gives 1005713 % 1000003 = 5710. The largest product, 99999 * 7919 = 791892081, still
        // fits in an int.
        std::string name = "plant" + std::to_string(i * 7919 % 1000003);
        if (i % 1000 == 0) name += "\xC4rhus";  // a byte above 127 compares as it is
        for (char& ch : name) {
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which the byte C4 is where char is signed.
            if (rng() % 2) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        names.push_back(name);
    }
    // Indices are shuffled instead of the names, so names[i] still tells below which sites got a
    // second attempt.
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::string text;
    for (std::size_t i : order) text += Header("17/11/2006 09:33:49", names[i]) + "\nOnline: 60\n";
    // The same sites again in another letter case add attempts, not sites.
    for (std::size_t i = 0; i < names.size(); i += 10) {
        std::string upper = names[i];
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        text += Header("18/11/2006 09:33:49", upper) + "\n";
    }

    PromptRecorder prompts;
    TAlSiteList sites;
    TBrelLogParser(Locale::Default(), prompts.Callback()).ParseText(text, sites);

    EXPECT_TRUE(prompts.prompts.empty());
    // The log holds 110000 headers, 100000 in mixed case and 10000 repeated in capitals, and the
    // repeats must not raise the count.
    ASSERT_EQ(sites.Count(), kSites);
    EXPECT_TRUE(HoldsInvariants(sites));
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string lower = names[i];
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const TAlSite* site = sites.FindSite(lower);
        ASSERT_NE(site, nullptr) << names[i];
        // The spelling met first stays the site's name; neither the later header in capitals nor
        // the lookup in small letters changes it.
        ASSERT_EQ(site->Name, names[i]);
        ASSERT_EQ(site->ConnCount(), i % 10 == 0 ? 2 : 1) << names[i];
    }
    sites.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 30), 1});
    // The log has no unit lines, so each site gives exactly one row, also where it has two
    // attempts.
    EXPECT_EQ(BuildTreeRows(sites).size(), static_cast<std::size_t>(kSites));
}

}  // namespace
}  // namespace kelvane
