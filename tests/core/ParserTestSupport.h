#pragma once

// What the parser tests share: a fixture read into a new list, and short forms of what a list holds.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"

namespace kelvane::parser_test {

using test::PromptRecorder;

inline std::string ToUpper(std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return s;
}

inline const std::string kHeader = "*** Polled 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\";

// Reads a file into a new list, answering every prompt with OK unless told otherwise.
inline std::unique_ptr<TAlSiteList> Parse(const std::string& path, PromptRecorder& prompts,
                                          const Locale& locale = Locale::Default()) {
    TBrelLogParser parser(locale, prompts.Callback());
    return parser.ParseFile(path);
}

inline std::vector<std::string> SiteNames(const TAlSiteList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.SiteAt(i)->Name);
    return names;
}

inline std::vector<std::uint32_t> Bits(const EventList& events) {
    std::vector<std::uint32_t> bits;
    for (const auto& e : events.Items()) bits.push_back(e.Bits);
    return bits;
}

inline std::vector<TDateTime> Times(const EventList& events) {
    std::vector<TDateTime> times;
    for (const auto& e : events.Items()) times.push_back(e.Time);
    return times;
}

// One attempt and its units in a short form: "status=<hex> online=<n>", then per unit
// " unit<n>" followed by " a<hex>" per alarm event and " t<hex>" per trip event.
inline std::string Summary(const TAlSite& site, int conn = 0) {
    std::ostringstream os;
    os << std::hex << "status=" << site.ConnAt(conn).Status << std::dec
       << " online=" << site.ConnAt(conn).OnlineSecs;
    for (int i = 0; i < site.UnitCount(); ++i) {
        const TAlUnit* unit = site.UnitAt(i);
        os << " unit" << unit->Number << std::hex;
        for (const auto& e : unit->Alarms().Items()) os << " a" << e.Bits;
        for (const auto& e : unit->Trips().Items()) os << " t" << e.Bits;
        os << std::dec;
    }
    return os.str();
}

}  // namespace kelvane::parser_test
