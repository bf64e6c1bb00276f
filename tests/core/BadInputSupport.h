#pragma once

// What the bad-input tests share: header lines, the checks every loaded list must pass, every view
// of a list built, loads in one pass or in parts, and long prompt lists compared.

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

#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "model/SiteTree.h"
#include "reports/ConnReport.h"
#include "reports/SiteReport.h"

namespace kelvane::bad_input_test {

using test::At;
using test::Prompt;
using test::PromptRecorder;

// A site header line of the default (day/month/year) locale.
inline std::string Header(const std::string& stamp, const std::string& site) {
    return "*** Polled " + stamp + " Site: D:\\Logs\\" + site + "\\";
}

inline const std::string kAlphaHeader = Header("17/11/2006 09:33:49", "Alpha");

inline std::string Dump(const TAlSiteList& sites) { return test::DumpModel(sites); }

// What every loaded list must satisfy, whatever the input: names unique and in order and found
// again, units unique and in order, events unique by time and in order, attempts in order, and the
// summaries taken from the attempts.
inline ::testing::AssertionResult HoldsInvariants(const TAlSiteList& sites) {
    for (int i = 0; i < sites.Count(); ++i) {
        const TAlSite* site = sites.SiteAt(i);
        if (i > 0 && CompareSiteNames(sites.SiteAt(i - 1)->Name, site->Name) >= 0) {
            return ::testing::AssertionFailure() << "sites " << i - 1 << " and " << i << " out of order";
        }
        if (sites.FindSite(site->Name) != site)
            return ::testing::AssertionFailure() << "site " << i << " not found again";
        const auto& conns = site->Conns();
        for (std::size_t c = 1; c < conns.size(); ++c) {
            if (conns[c].Time < conns[c - 1].Time)
                return ::testing::AssertionFailure() << "attempts of site " << i << " out of order";
        }
        TDateTime first = 0, last = 0;
        for (const TAlConn& conn : conns) {
            if (!conn.IsSuccessful()) continue;
            if (first == 0) first = conn.Time;
            last = conn.Time;
        }
        const TDateTime lastAttempt = conns.empty() ? 0 : conns.back().Time;
        if (site->FirstConnect != first || site->LastConnect != last || site->LastAttempt != lastAttempt) {
            return ::testing::AssertionFailure() << "summaries of site " << i << " do not match its attempts";
        }
        for (int u = 0; u < site->UnitCount(); ++u) {
            const TAlUnit* unit = site->UnitAt(u);
            if (unit->Site != site)
                return ::testing::AssertionFailure() << "unit of site " << i << " points elsewhere";
            if (u > 0 && site->UnitAt(u - 1)->Number >= unit->Number) {
                return ::testing::AssertionFailure() << "units of site " << i << " out of order";
            }
            for (const EventList* events : {&unit->Alarms(), &unit->Trips()}) {
                const auto& items = events->Items();
                for (std::size_t e = 0; e < items.size(); ++e) {
                    if (items[e].Bits == 0) return ::testing::AssertionFailure() << "an event without bits";
                    if (e > 0 && !(items[e - 1].Time < items[e].Time)) {
                        return ::testing::AssertionFailure()
                               << "events of a unit of site " << i << " not unique and ascending";
                    }
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Filters the list and builds every view of it: the tree rows and both reports with every option.
inline void BuildEveryView(TAlSiteList& sites) {
    sites.SetFilter(DateFilter{-1e6, 1e6, 0});
    EXPECT_GE(BuildTreeRows(sites).size(), static_cast<std::size_t>(sites.Count()));
    SiteReportOptions options;
    options.connStats = options.inactiveSites = options.siteAlarms = options.key = true;
    for (bool unitLines : {false, true}) {
        options.unitLines = unitLines;
        SiteReport(sites, options, Locale::Default(), At(2006, 12, 1)).Build();
    }
    ConnReport(sites, options, Locale::Default(), At(2006, 12, 1)).Build();
}

// The model and the prompts of one load.
struct Loaded {
    std::string model;
    std::vector<Prompt> prompts;
};

// Loads a file in one pass (threads 1) or in small parts on two threads, answering OK throughout.
inline Loaded LoadFile(const std::string& path, int threads) {
    PromptRecorder prompts;
    TBrelLogParser parser(Locale::Default(), prompts.Callback());
    parser.SetParallelism(threads, 1, 65536);
    TAlSiteList sites;
    parser.ParseFile(path, sites);
    EXPECT_TRUE(HoldsInvariants(sites));
    BuildEveryView(sites);
    return {Dump(sites), std::move(prompts.prompts)};
}

// Compares two long prompt lists, naming the first difference instead of printing both.
inline ::testing::AssertionResult SamePrompts(const std::vector<Prompt>& actual,
                                              const std::vector<Prompt>& expected) {
    const std::size_t n = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(actual[i] == expected[i])) {
            return ::testing::AssertionFailure()
                   << "prompt " << i << " is " << actual[i] << ", expected " << expected[i];
        }
    }
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " prompts, expected " << expected.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kelvane::bad_input_test
