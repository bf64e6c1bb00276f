#pragma once

// What the tests of following a growing log share: a generated log that knows where its cut points of
// each kind lie, a file that grows, and everything a list shows written out for comparison.

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "model/SiteTree.h"
#include "reports/SiteReport.h"

namespace kelvane::follow_test {

// Where a log may be cut while the poller writes it.
enum class Cut {
    BetweenAttempts,  // before a site header
    InsideAttempt,    // before a line of an attempt other than its header
    InsideLine,       // a few characters into a line
    InsideCrLf,       // between the CR and the LF of a line end
    AfterHeader,      // right after a site header's line end
    InsideAlarmList,  // inside the quotes of a unit alarms line
};

inline const char* CutName(Cut cut) {
    static const char* const names[] = {"between attempts", "inside an attempt",    "inside a line",
                                        "inside a CR LF",   "right after a header", "inside an alarm list"};
    return names[static_cast<int>(cut)];
}

// A generated log with faulty lines, CR LF and LF endings, blank and indented lines, and the offsets of
// its cut points by kind.
struct GeneratedLog {
    std::string text;
    std::vector<std::vector<std::size_t>> cuts = std::vector<std::vector<std::size_t>>(6);

    void Note(Cut cut, std::size_t at) { cuts[static_cast<int>(cut)].push_back(at); }
};

inline GeneratedLog MakeFollowLog(unsigned seed, int attempts) {
    std::mt19937 rng(seed);
    const char* const sites[] = {"Ashford", "ASHFORD", "Bury", "Crewe", "Dover Port"};
    const char* const alarms[] = {"\"SENSOR FAILURE\"", "\"LOW TEMPERATURE\"", "\"HIGH READING\"", "\"\"",
                                  "\"BOGUS\""};
    GeneratedLog log;
    std::string& t = log.text;
    const auto line = [&](const std::string& body, bool crlf) {
        if (body.size() > 4) log.Note(Cut::InsideLine, t.size() + 3);
        t += body;
        if (crlf) {
            t += '\r';
            log.Note(Cut::InsideCrLf, t.size());
            t += '\n';
        } else {
            t += '\n';
        }
    };
    for (int a = 0; a < attempts; ++a) {
        log.Note(Cut::BetweenAttempts, t.size());
        char stamp[32];
        // Mostly in time order, with a few repeated and earlier times among them.
        const int minute = (rng() % 10 == 0) ? a / 2 : a;
        std::snprintf(stamp, sizeof stamp, "%02d/11/2006 %02d:%02d:00", 1 + minute / 1440, minute / 60 % 24,
                      minute % 60);
        const int kind = static_cast<int>(rng() % 12);
        const bool crlf = rng() % 3 == 0;
        if (kind == 0) {
            line(std::string("*** [0001] 31/02/2006 10:00:00 Site: D:\\Logs\\Bad\\"), crlf);
        } else if (kind == 1) {
            line(std::string("*** [0001] ") + stamp + " Site: nobackslash", crlf);
        } else {
            line(std::string(rng() % 6 == 0 ? " \t" : "") + "*** [0001] " + stamp + " Site: D:\\Logs\\" +
                     sites[rng() % 5] + "\\",
                 crlf);
        }
        log.Note(Cut::AfterHeader, t.size());
        const int lines = static_cast<int>(rng() % 6);
        for (int l = 0; l < lines; ++l) {
            log.Note(Cut::InsideAttempt, t.size());
            const bool crlfLine = rng() % 3 == 0;
            switch (rng() % 8) {
                case 0:
                    line("Portix Error: TAPI: Couldn't connect call", crlfLine);
                    break;
                case 1:
                    line("Online: " + std::to_string(rng() % 500), crlfLine);
                    break;
                case 2:
                    line("Online: 12 words", crlfLine);
                    break;
                case 3: {
                    const std::string head = "Unit " + std::to_string(rng() % 4) + " alarms: ";
                    log.Note(Cut::InsideAlarmList, t.size() + head.size() + 3);
                    line(head + alarms[rng() % 5] + "," + alarms[rng() % 5], crlfLine);
                    break;
                }
                case 4:
                    line("Unit " + std::to_string(rng() % 4) + " trips: " + std::to_string(rng() % 20),
                         crlfLine);
                    break;
                case 5:
                    line("Unit x trips: 5", crlfLine);
                    break;
                case 6:
                    line(std::string(130 + rng() % 60, 'z'), crlfLine);
                    break;
                default:
                    line("Dialling 01632 960123", crlfLine);
                    break;
            }
        }
        if (rng() % 5 == 0) t += "  \n";
    }
    return log;
}

// Writes text to a file, replacing it or appending to it.
inline void WriteFile(const std::string& path, const std::string& text, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << text;
}

// The filter the comparisons apply: November 2006.
inline DateFilter November() {
    DateFilter filter;
    filter.start = test::At(2006, 11, 1);
    filter.end = test::At(2006, 11, 30);
    return filter;
}

// What a list shows under the filter it has: the model, the tree rows and the site report with
// every option.
inline std::string Shown(const TAlSiteList& sites) {
    std::string out = test::DumpModel(sites);
    const Locale locale = Locale::Default();
    for (const TreeRow& row : BuildTreeRows(sites)) {
        for (int c = 0; c < TreeRow::ColumnCount; ++c)
            out += TreeRowText(row, static_cast<TreeRow::Column>(c), locale) + '\t';
        out += '\n';
    }
    SiteReportOptions options;
    options.connStats = true;
    options.inactiveSites = true;
    options.siteAlarms = true;
    options.key = true;
    for (const std::string& line : SiteReport(sites, options, locale, test::At(2006, 12, 1)).Build())
        out += line + '\n';
    return out;
}

// What a list shows under the November filter.
inline std::string Everything(TAlSiteList& sites) {
    sites.SetFilter(November());
    return Shown(sites);
}

// Faulty lines as the prompts of a whole load would show them.
inline std::vector<test::Prompt> AsPrompts(const std::vector<FaultyLine>& lines) {
    std::vector<test::Prompt> prompts;
    for (const FaultyLine& f : lines) prompts.push_back({f.caption, f.text});
    return prompts;
}

}  // namespace kelvane::follow_test
