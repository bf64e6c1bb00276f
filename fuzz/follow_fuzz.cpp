// A log loaded while it was being written and then followed, against the same log loaded whole.
//
// Input: byte 0 picks the locale (see PickLocale); byte 1 the options (bits 0-2: the appended rest in
// 1 to 8 pieces; bit 3: the first load reads a last line without its newline, as Open does; bit 4:
// the load and the continuations read in parts on two threads); bytes 2-3 where the first load stops
// (16 bits, taken modulo the log's length plus one); bytes 4-5 a seed for where the rest is cut into
// pieces; the rest is the log, to which a newline is added when it does not end with one.
//
// Checked: whatever the cuts (inside a line, a CR LF pair, a header, an alarm list), after the pieces
// are appended one by one and each is continued (the file read again from the start whenever a
// continuation asks for it), the list holds item for item what one whole load of the log gives, in
// order with its summaries, and the faulty lines recorded along the way are the whole load's prompts,
// with their physical line numbers.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzEntry.h"
#include "FuzzSupport.h"
#include "ModelChecks.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"

namespace kelvane::fuzz {
namespace {

void Append(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    KELVANE_FUZZ_CHECK(out.good());
}

// A followed log: its list, its state and the faulty lines recorded since it was (re)loaded.
struct Followed {
    std::unique_ptr<TAlSiteList> sites;
    LogFollowState follow;
    std::vector<FaultyLine> faulty;

    void Load(const Locale& locale, const std::string& path, bool wholeFile, bool parts) {
        sites = std::make_unique<TAlSiteList>();
        faulty.clear();
        TBrelLogParser parser(locale);
        parser.SetFaultyLineLog(&faulty);
        if (parts) parser.SetParallelism(2, 0, 64);
        parser.ParseFile(path, *sites, follow, wholeFile);
    }
};

}  // namespace
}  // namespace kelvane::fuzz

KELVANE_FUZZ_ENTRY(follow) {
    using namespace kelvane;
    using namespace kelvane::fuzz;
    FuzzInput in(data, size);
    const Locale locale = PickLocale(in.Byte());
    const unsigned options = in.Byte();
    const unsigned pieces = 1 + (options & 7u);
    const bool wholeFile = (options & 8u) != 0;
    const bool parts = (options & 16u) != 0;
    const unsigned cutValue = in.U16();
    std::uint32_t seed = in.U16();
    std::string log(in.Rest());
    if (log.empty() || log.back() != '\n') log += '\n';

    std::vector<std::string> wholePrompts;
    TAlSiteList expected;
    TBrelLogParser(locale, [&](const std::string& caption, const std::string& text) {
        wholePrompts.push_back(caption + "\n" + text);
        return true;
    }).ParseText(log, expected);

    // Where the first load stops, and where the rest is cut.
    const std::size_t first = cutValue % (log.size() + 1);
    std::vector<std::size_t> cuts{first, log.size()};
    for (unsigned k = 1; k < pieces; ++k) {
        seed = seed * 1103515245u + 12345u;
        cuts.push_back(first + (seed >> 8) % (log.size() - first + 1));
    }
    std::sort(cuts.begin(), cuts.end());

    ScratchFile file(std::string_view(log).substr(0, first));
    Followed followed;
    followed.Load(locale, file.Path(), wholeFile, parts);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        Append(file.Path(), std::string_view(log).substr(cuts[k], cuts[k + 1] - cuts[k]));
        TBrelLogParser parser(locale);
        parser.SetFaultyLineLog(&followed.faulty);
        if (parts) parser.SetParallelism(2, 0, 64);
        const ContinueStatus status = parser.Continue(followed.follow, *followed.sites);
        if (status == ContinueStatus::Reload) {
            followed.Load(locale, file.Path(), false, parts);
            continue;
        }
        KELVANE_FUZZ_CHECK_MSG(status == ContinueStatus::Appended || status == ContinueStatus::Unchanged,
                               "status " + std::to_string(static_cast<int>(status)));
    }
    KELVANE_FUZZ_CHECK(followed.follow.position == log.size());

    std::vector<std::string> faulty;
    for (const FaultyLine& f : followed.faulty) faulty.push_back(f.caption + "\n" + f.text);
    KELVANE_FUZZ_CHECK_MSG(faulty == wholePrompts,
                           std::to_string(faulty.size()) + " faulty lines followed, " +
                               std::to_string(wholePrompts.size()) + " prompts whole");
    const std::vector<std::string> want = DumpList(expected);
    const std::vector<std::string> have = DumpList(*followed.sites);
    KELVANE_FUZZ_CHECK_MSG(have == want, "followed | whole: " + FirstDifference(have, want));
    CheckSortedList(*followed.sites);
    return 0;
}
