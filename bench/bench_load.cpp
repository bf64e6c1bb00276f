// bench_load: loads one log the way "kelvane-report tree" does and prints how long the load, a
// Refresh, the daily figures of the period and what needs attention (every site's figures, the
// attention rows and the ten worst sites) took, one "name value" pair a line, for scripts to read.
//
//   bench_load LOG [--start YYYY-MM-DD] [--end YYYY-MM-DD] [--days N] [--threads N] [--runs N]
//   bench_load LOG --read-only [--write-kib N] [--threads N] [--runs N]
//   bench_load LOG --load-only [--threads N]
//
// After the load it also prints where the memory is: the records, the room left in each list's
// last chunk, the heap (with glibc) and the resident size before the load and after it, beside
// the peak; the peak above the size after the load is what the load held only while it ran.
//
// --read-only only reads the log's lines, in parts of the loader's size on as many threads as the
// loader uses, and does nothing with them: the floor under any load that reads lines the same way.
// It prints the best time of the runs (3 by default) and the lines read. With --write-kib N, each
// part also writes its share (by its bytes) of N KiB of records into fresh memory, taken from the
// model's arena in chunks as the load takes it: with N the size of a loaded model (--load-only
// prints it as model_kib), the floor under any load that reads lines this way and keeps that model.
//
// --load-only loads the log once and prints how long that took, nothing after it: with --threads 1,
// the one-thread load that scripts time beside the program's own. It also prints model_kib, the
// memory the records and the room in their chunks take.
//
// Dates are read day/month/year with "/" and decimals use ".", as under en_GB. Start and End
// default to the first and the last day with an attempt in the log, Days to 0.

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log/BrelLogParser.h"
#include "log/LineReader.h"
#include "model/AlConn.h"
#include "model/AlSite.h"
#include "model/AlSiteList.h"
#include "model/AlUnit.h"
#include "model/AlUnitAlarm.h"
#include "model/Attention.h"
#include "model/ChunkedArray.h"
#include "model/DailyFigures.h"
#include "model/SiteTree.h"
#include "platform/DateTime.h"
#include "platform/FileReader.h"
#include "platform/Locale.h"

namespace {

using namespace kelvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "Usage: bench_load LOG [--start YYYY-MM-DD] [--end YYYY-MM-DD] [--days N] [--threads N] [--runs N]\n"
    "       bench_load LOG --read-only [--write-kib N] [--threads N] [--runs N]\n"
    "       bench_load LOG --load-only [--threads N]\n";

[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(stderr, "bench_load: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int ParseWhole(std::string_view opt, std::string_view text, int lo, int hi) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        UsageError(std::string(opt) + " wants a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi));
    }
    return value;
}

TDateTime ParseIsoDate(std::string_view opt, std::string_view text) {
    int y = 0, m = 0, d = 0;
    const char* p = text.data();
    const bool shaped =
        text.size() == 10 && text[4] == '-' && text[7] == '-' && std::from_chars(p, p + 4, y).ptr == p + 4 &&
        std::from_chars(p + 5, p + 7, m).ptr == p + 7 && std::from_chars(p + 8, p + 10, d).ptr == p + 10;
    if (!shaped || !IsValidDate(y, m, d)) UsageError(std::string(opt) + " wants a date YYYY-MM-DD");
    return EncodeDate(y, m, d);
}

struct Options {
    std::string log;
    TDateTime start = 0;
    TDateTime end = 0;
    int days = 0;
    int threads = 0;   // 0: the parser's own choice
    int runs = 0;      // 0: the mode's own count
    int writeKib = 0;  // with readOnly: KiB of records written beside the reading
    bool readOnly = false;
    bool loadOnly = false;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto next = [&]() -> std::string_view {
            if (i + 1 >= argc) UsageError(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--start") {
            o.start = ParseIsoDate(arg, next());
        } else if (arg == "--end") {
            o.end = ParseIsoDate(arg, next());
        } else if (arg == "--days") {
            o.days = ParseWhole(arg, next(), 0, 2000);
        } else if (arg == "--threads") {
            o.threads = ParseWhole(arg, next(), 0, 1024);
        } else if (arg == "--runs") {
            o.runs = ParseWhole(arg, next(), 1, 1000);
        } else if (arg == "--read-only") {
            o.readOnly = true;
        } else if (arg == "--write-kib") {
            o.writeKib = ParseWhole(arg, next(), 0, std::numeric_limits<int>::max());
        } else if (arg == "--load-only") {
            o.loadOnly = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            UsageError(std::string("unknown option ").append(arg));
        } else if (o.log.empty()) {
            o.log = std::string(arg);
        } else {
            UsageError("one LOG only");
        }
    }
    if (o.log.empty()) UsageError("no LOG given");
    if (o.readOnly && o.loadOnly) UsageError("--read-only and --load-only exclude each other");
    if (o.writeKib != 0 && !o.readOnly) UsageError("--write-kib goes with --read-only");
    if (o.runs == 0) o.runs = o.readOnly ? 3 : 5;
    return o;
}

// Peak resident memory of this process so far, in KiB.
long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory of this process now, in KiB; -1 where the system does not say.
long CurrentRssKiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long pages = 0;
    long resident = -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes of a list's records, and of the room left in its last chunk.
struct ListBytes {
    unsigned long long records = 0;
    unsigned long long room = 0;
};

template <typename T>
void AddList(ListBytes& bytes, const ChunkedArray<T>& list) {
    bytes.records += list.size() * sizeof(T);
    bytes.room += (list.capacity() - list.size()) * sizeof(T);
}

// The model's records and the room left in their lists' chunks.
struct ModelMemory {
    ListBytes attempts;
    ListBytes events;
    std::size_t chunks = 0;

    unsigned long long Kib() const {
        return (attempts.records + attempts.room + events.records + events.room) / 1024;
    }
};

ModelMemory MeasureModel(const TAlSiteList& sites) {
    ModelMemory m;
    for (int i = 0; i < sites.Count(); ++i) {
        const TAlSite* site = sites.SiteAt(i);
        AddList(m.attempts, site->Conns());
        m.chunks += site->Conns().ChunkCount();
        for (int u = 0; u < site->UnitCount(); ++u) {
            for (const EventList* list : {&site->UnitAt(u)->Alarms(), &site->UnitAt(u)->Trips()}) {
                AddList(m.events, list->Items());
                m.chunks += list->Items().ChunkCount();
            }
        }
    }
    return m;
}

// Prints where the memory after the load is (the records, the room in chunks and the heap), with
// the resident size before the load, one "name value" pair a line.
void PrintMemory(const TAlSiteList& sites, long restingRss) {
    const ModelMemory m = MeasureModel(sites);
    std::printf("attempt_records_kib %llu\n", m.attempts.records / 1024);
    std::printf("event_records_kib %llu\n", m.events.records / 1024);
    std::printf("chunk_room_kib %llu\n", (m.attempts.room + m.events.room) / 1024);
    std::printf("chunks %zu\n", m.chunks);
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    std::printf("heap_in_use_kib %zu\n", heap.uordblks / 1024);
    std::printf("heap_free_kib %zu\n", heap.fordblks / 1024);
#endif
    std::printf("resting_rss_kib %ld\n", restingRss);
}

// Where the first line at or after offset begins in the file: just after the newline before it.
// Newlines come every few dozen bytes, so a small window, reused from call to call, finds one.
std::uint64_t LineStartFrom(const FileReader& file, std::uint64_t offset, std::uint64_t size,
                            std::vector<char>& window) {
    if (offset == 0) return 0;
    for (std::uint64_t at = offset - 1; at < size;) {
        const std::size_t got = file.ReadAt(at, window.data(), window.size());
        if (got == 0) break;
        const std::string_view text(window.data(), got);
        if (const std::size_t nl = text.find('\n'); nl != std::string_view::npos) return at + nl + 1;
        at += got;
    }
    return size;
}

// Writes bytes of 16-byte records into chunks of 128 taken from arena, as a load fills its lists.
void WriteRecords(ModelArena& arena, std::uint64_t bytes) {
    constexpr std::size_t kChunk = 128 * 16;
    for (std::uint64_t done = 0; done < bytes; done += kChunk) {
        auto* chunk = static_cast<std::uint64_t*>(arena.Allocate(kChunk));
        for (std::size_t k = 0; k < kChunk / sizeof(std::uint64_t); k += 2) {
            chunk[k] = done + k;
            chunk[k + 1] = k;
        }
    }
}

// Reads every line of the log in parts on threads, the way the loader's threads read theirs, and
// does nothing with the lines but, with writeBytes, writes each part's share of that many bytes of
// records into fresh memory; returns the lines read.
long long ReadLinesOnly(const std::string& path, int threads, std::uint64_t writeBytes) {
    FileReader file;
    if (!file.Open(path)) throw std::runtime_error("cannot open " + path);
    const std::uint64_t size = file.SizeAtOpen();
    const std::uint64_t partBytes = TBrelLogParser::kChunkBytes;
    std::vector<std::uint64_t> starts;
    std::vector<char> window(8u << 10);
    for (std::uint64_t at = 0; at < size;) {
        starts.push_back(at);
        at = LineStartFrom(file, at + partBytes, size, window);
    }
    starts.push_back(size);
    std::atomic<std::size_t> next{0};
    std::atomic<long long> lines{0};
    ModelArena arena;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            long long mine = 0;
            for (std::size_t k; (k = next++) + 1 < starts.size();) {
                LineReader reader(file, starts[k], starts[k + 1] - starts[k]);
                std::string_view line;
                while (reader.Next(line)) {
                }
                mine += reader.LineNo();
                if (writeBytes != 0 && size != 0) {
                    const auto share =
                        static_cast<double>(starts[k + 1] - starts[k]) / static_cast<double>(size);
                    WriteRecords(arena, static_cast<std::uint64_t>(share * static_cast<double>(writeBytes)));
                }
            }
            lines += mine;
        });
    }
    for (std::thread& thread : pool) thread.join();
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const long restingRss = CurrentRssKiB();
    const Options options = ParseOptions(argc, argv);
    try {
        if (options.readOnly) {
            const int threads = options.threads != 0
                                    ? options.threads
                                    : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
            double best = std::numeric_limits<double>::max();
            long long lines = 0;
            for (int run = 0; run < options.runs; ++run) {
                const auto t0 = Clock::now();
                lines = ReadLinesOnly(options.log, threads, std::uint64_t{1024} * options.writeKib);
                best = std::min(best, Seconds(Clock::now() - t0));
            }
            std::printf("log %s\n", options.log.c_str());
            std::printf("read_only_seconds %.3f\n", best);
            std::printf("read_only_lines %lld\n", lines);
            std::printf("read_only_threads %d\n", threads);
            std::printf("written_kib %d\n", options.writeKib);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        const Locale locale = Locale::Default();
        TAlSiteList sites;
        int faulty = 0;
        TBrelLogParser parser(locale, [&faulty](const std::string&, const std::string&) {
            ++faulty;
            return true;  // as kelvane-report --on-error continue
        });
        if (options.threads != 0) parser.SetParallelism(options.threads);

        // The load: reading, sorting and summaries (ParseFile ends with UpdateSummaries).
        const auto loadStart = Clock::now();
        parser.ParseFile(options.log, sites);
        const double loadSeconds = Seconds(Clock::now() - loadStart);
        if (options.loadOnly) {
            std::printf("log %s\n", options.log.c_str());
            std::printf("load_seconds %.3f\n", loadSeconds);
            std::printf("sites %d\n", sites.Count());
            std::printf("faulty_lines %d\n", faulty);
            std::printf("model_kib %llu\n", MeasureModel(sites).Kib());
            std::printf("peak_rss_kib %ld\n", PeakRssKiB());
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        const long loadRss = PeakRssKiB();
        const long afterLoadRss = CurrentRssKiB();

        // The log's own period, for the filter when none was given.
        long long attempts = 0;
        long long units = 0;
        long long events = 0;
        int busiest = 0;
        TDateTime first = std::numeric_limits<TDateTime>::max();
        TDateTime last = 0;
        for (int i = 0; i < sites.Count(); ++i) {
            const TAlSite* site = sites.SiteAt(i);
            attempts += site->ConnCount();
            busiest = std::max(busiest, site->ConnCount());
            units += site->UnitCount();
            for (int u = 0; u < site->UnitCount(); ++u) {
                events += site->UnitAt(u)->Alarms().Count() + site->UnitAt(u)->Trips().Count();
            }
            if (site->ConnCount() > 0) {
                first = std::min(first, site->ConnAt(0).Time);
                last = std::max(last, site->LastAttempt);
            }
        }
        if (attempts == 0) first = last = 0;
        const TDateTime start = options.start != 0 ? options.start : DateOf(first);
        const TDateTime end = options.end != 0 ? options.end : DateOf(last);

        // Refresh as the command line does it: the filter with End plus one day, then the tree rows.
        double refreshSeconds = std::numeric_limits<double>::max();
        std::size_t rows = 0;
        for (int run = 0; run < options.runs; ++run) {
            const auto t0 = Clock::now();
            sites.SetFilter(DateFilter{start, end, options.days});
            const std::vector<TreeRow> tree = BuildTreeRows(sites);
            rows = tree.size();
            refreshSeconds = std::min(refreshSeconds, Seconds(Clock::now() - t0));
        }

        // The daily figures of the network over the period, as kelvane-report daily and the
        // window's overview compute them after a Refresh.
        double dailySeconds = std::numeric_limits<double>::max();
        std::size_t days = 0;
        for (int run = 0; run < options.runs; ++run) {
            const auto t0 = Clock::now();
            days = ComputeDailyFigures(sites).size();
            dailySeconds = std::min(dailySeconds, Seconds(Clock::now() - t0));
        }

        // What needs attention and the worst sites, as kelvane-report attention and worst and the
        // window's Attention tab compute them after a Refresh: every site's figures, then the rows.
        double attentionSeconds = std::numeric_limits<double>::max();
        std::size_t attentionRows = 0;
        for (int run = 0; run < options.runs; ++run) {
            const auto t0 = Clock::now();
            const Attention attention(sites, AttentionOptions{});
            attentionRows = attention.Rows().size() + attention.Worst(10).size();
            attentionSeconds = std::min(attentionSeconds, Seconds(Clock::now() - t0));
        }

        std::printf("log %s\n", options.log.c_str());
        std::printf("start %s\n", FormatDateByPattern("yyyy-mm-dd", start).c_str());
        std::printf("end %s\n", FormatDateByPattern("yyyy-mm-dd", end).c_str());
        std::printf("days %d\n", options.days);
        std::printf("load_seconds %.3f\n", loadSeconds);
        std::printf("refresh_seconds %.4f\n", refreshSeconds);
        std::printf("refresh_runs %d\n", options.runs);
        std::printf("daily_seconds %.4f\n", dailySeconds);
        std::printf("daily_rows %zu\n", days);
        std::printf("attention_seconds %.4f\n", attentionSeconds);
        std::printf("attention_rows %zu\n", attentionRows);
        std::printf("sites %d\n", sites.Count());
        std::printf("attempts %lld\n", attempts);
        std::printf("busiest_site_attempts %d\n", busiest);
        std::printf("units %lld\n", units);
        std::printf("events %lld\n", events);
        std::printf("tree_rows %zu\n", rows);
        std::printf("faulty_lines %d\n", faulty);
        std::printf("load_peak_rss_kib %ld\n", loadRss);
        PrintMemory(sites, restingRss);
        std::printf("load_end_rss_kib %ld\n", afterLoadRss);
        std::printf("peak_rss_kib %ld\n", PeakRssKiB());
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_load: %s\n", e.what());
        return 1;
    }
}
