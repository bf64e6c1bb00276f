// bench_follow: what following a growing log costs in the core, against reading what was appended on
// its own. Prints "name value" pairs, one a line, for scripts to read.
//
//   bench_follow LOG [--work DIR] [--appends MIB,MIB...]
//
// The log is split at line ends: all but three times the appends' bytes are copied to a working file
// in DIR (the log's folder by default) and loaded as Open loads it; then each size is appended three
// times over, each append written to the working file and continued (the appended lines read, taken
// in, the filter applied and the tree rows built), and the same bytes written to a file of their own
// and loaded there, with the loaded list refreshed (filter and tree rows); the best of three of each
// is printed. The filter takes in every attempt.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "model/SiteTree.h"
#include "platform/DateTime.h"

namespace {

using namespace kelvane;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_follow: %s\n", why.c_str());
    std::exit(1);
}

std::string ReadRange(const std::string& path, std::uint64_t from, std::uint64_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::string bytes(static_cast<std::size_t>(count), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteFile(const std::string& path, std::string_view bytes, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Fail("cannot write " + path);
}

// Copies the first count bytes of from into to, in large blocks.
void CopyPrefix(const std::string& from, const std::string& to, std::uint64_t count) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> block(8u << 20);
    while (count > 0) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(count, block.size()));
        in.read(block.data(), n);
        if (in.gcount() != n) Fail("cannot read " + from);
        out.write(block.data(), n);
        count -= static_cast<std::uint64_t>(n);
    }
    if (!out.flush()) Fail("cannot write " + to);
}

// The first line end at or after at in path (just past it), or the file's size.
std::uint64_t LineEndFrom(const std::string& path, std::uint64_t at, std::uint64_t size) {
    const std::string window = ReadRange(path, at, 1u << 16);
    const std::size_t nl = window.find('\n');
    return nl == std::string::npos ? size : at + nl + 1;
}

void Refresh(TAlSiteList& sites, const DateFilter& filter) {
    sites.SetFilter(filter);
    const std::vector<TreeRow> rows = BuildTreeRows(sites);
    if (rows.size() < static_cast<std::size_t>(sites.Count())) Fail("tree rows missing");
}

}  // namespace

int main(int argc, char** argv) {
    std::string log;
    std::string work;
    std::vector<std::uint64_t> appendMiB{1, 16};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--work" && i + 1 < argc) {
            work = argv[++i];
        } else if (arg == "--appends" && i + 1 < argc) {
            appendMiB.clear();
            for (std::string_view list = argv[++i]; !list.empty();) {
                const std::size_t comma = std::min(list.find(','), list.size());
                appendMiB.push_back(std::stoull(std::string(list.substr(0, comma))));
                list.remove_prefix(std::min(comma + 1, list.size()));
            }
        } else if (log.empty() && arg[0] != '-') {
            log = arg;
        } else {
            Fail("usage: bench_follow LOG [--work DIR] [--appends MIB,MIB...]");
        }
    }
    if (log.empty()) Fail("no LOG given");
    namespace fs = std::filesystem;
    if (work.empty()) work = fs::path(log).parent_path().string();
    const std::uint64_t size = fs::file_size(log);
    // Each size is appended three times over, each time continued and also loaded on its own; the
    // best of each is kept.
    constexpr int kRuns = 3;
    std::uint64_t appendTotal = 0;
    for (const std::uint64_t mib : appendMiB) appendTotal += kRuns * (mib << 20);
    if (appendTotal + (1u << 20) > size) Fail("the log is too small for the appends");

    // Where the loaded part ends and each append ends, at line ends.
    std::vector<std::uint64_t> cuts{LineEndFrom(log, size - appendTotal, size)};
    for (const std::uint64_t mib : appendMiB) {
        for (int run = 0; run < kRuns; ++run)
            cuts.push_back(LineEndFrom(log, cuts.back() + (mib << 20), size));
    }

    const std::string followed = (fs::path(work) / "kelvane-bench-follow.log").string();
    const std::string alone = (fs::path(work) / "kelvane-bench-append.log").string();
    CopyPrefix(log, followed, cuts[0]);
    DateFilter filter;
    filter.start = EncodeDate(1900, 1, 1);
    filter.end = EncodeDate(2200, 1, 1);

    TAlSiteList sites;
    LogFollowState follow;
    TBrelLogParser parser(Locale::Default());
    std::vector<FaultyLine> faulty;
    parser.SetFaultyLineLog(&faulty);
    const auto t0 = Clock::now();
    parser.ParseFile(followed, sites, follow);
    std::printf("loaded_bytes %llu\nload_seconds %.3f\n", static_cast<unsigned long long>(cuts[0]),
                Seconds(Clock::now() - t0));
    Refresh(sites, filter);

    std::size_t cut = 0;
    for (const std::uint64_t mib : appendMiB) {
        const std::string tag = std::to_string(mib) + "mib";
        double continued = std::numeric_limits<double>::max();
        double loadAlone = std::numeric_limits<double>::max();
        double refresh = std::numeric_limits<double>::max();
        for (int run = 0; run < kRuns; ++run, ++cut) {
            const std::string bytes = ReadRange(log, cuts[cut], cuts[cut + 1] - cuts[cut]);
            WriteFile(followed, bytes, true);
            const auto c0 = Clock::now();
            if (parser.Continue(follow, sites) != ContinueStatus::Appended)
                Fail("the continuation read nothing");
            Refresh(sites, filter);
            continued = std::min(continued, Seconds(Clock::now() - c0));

            WriteFile(alone, bytes, false);
            const auto a0 = Clock::now();
            TAlSiteList own;
            TBrelLogParser(Locale::Default()).ParseFile(alone, own);
            loadAlone = std::min(loadAlone, Seconds(Clock::now() - a0));
            const auto r0 = Clock::now();
            Refresh(sites, filter);
            refresh = std::min(refresh, Seconds(Clock::now() - r0));
        }
        std::printf("continue_seconds_%s %.4f\nload_alone_seconds_%s %.4f\nrefresh_seconds_%s %.4f\n",
                    tag.c_str(), continued, tag.c_str(), loadAlone, tag.c_str(), refresh);
        std::printf("ratio_%s %.2f\n", tag.c_str(), continued / (loadAlone + refresh));
    }
    std::printf("sites %d\n", sites.Count());
    fs::remove(followed);
    fs::remove(alone);
    return 0;
}
