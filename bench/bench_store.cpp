// bench_store: the operator's record at 100,000 records, and the attention list read through it.
//
//   bench_store [LOG] [--records N] [--runs N]
//
// Writes a record file of N records (100,000 by default: notes, acknowledgements of overdue sites and
// of codes, suspensions, over 2,000 sites, or over the sites of LOG when one is given) in a folder of
// its own under the temporary folder, in one change, and prints, one "name value" pair a line:
// the time of that import, the file's size, the time to open it (the checks of the file included),
// to read every record, to list one site's history (the mean over 200 sites), and to add one record
// (one transaction written through to the disk). With LOG it also loads the log (dates day/month/
// year), takes its whole period, and times the attention figures alone and then with the record:
// the records read, each row's standing and the counts the check uses. Times are the best of the
// runs (3 by default), in milliseconds.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/AlConn.h"
#include "model/AlSite.h"
#include "model/Attention.h"
#include "platform/DateTime.h"
#include "platform/Locale.h"
#include "store/RecordStore.h"
#include "store/RecordedAttention.h"
#include "workspace/LogWorkspace.h"

namespace {

using namespace kelvane;
using Clock = std::chrono::steady_clock;

template <typename Work>
double BestMs(int runs, Work&& work) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// count records over the sites, written over the year before last; every tenth site suspended
// from then on, an acknowledgement of each site's being overdue that saw its last success.
std::vector<NewRecord> MakeRecords(const std::vector<std::string>& sites,
                                   const std::vector<TDateTime>& lastSuccess, int count, TDateTime last) {
    std::vector<NewRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::size_t s = static_cast<std::size_t>(i) % sites.size();
        const int round = i / static_cast<int>(sites.size());
        NewRecord record;
        record.site = sites[s];
        record.author = i % 3 == 0 ? "ann" : "bob";
        record.written = last - 365 + 365.0 * i / count;
        record.written = std::round(record.written * 86400) / 86400;
        switch (round % 10) {
            case 0:
                record.kind = RecordKind::Acknowledgement;
                record.seen = lastSuccess[s];
                record.text = "known, engineer booked";
                break;
            case 1:
                record.kind = RecordKind::Acknowledgement;
                record.unit = 1 + round % 8;
                record.codeKind = round % 2 == 0 ? CodeKind::Alarm : CodeKind::Trip;
                record.code = round % 16;
                record.seen = last - 30;
                record.text = "sensor known";
                break;
            case 2:
                record.kind = RecordKind::Suspension;
                record.from = record.written;
                record.until = s % 10 == 0 ? 0 : record.written + 7;
                record.text = "refit";
                break;
            default:
                record.kind = RecordKind::Note;
                record.unit = round % 4 == 0 ? 3 : kNoUnit;
                record.text = "line changed, modem replaced; engineer's visit number " + std::to_string(i);
                break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    std::string log;
    int count = 100000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--records" && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!arg.empty() && arg[0] != '-' && log.empty()) {
            log = arg;
        } else {
            std::fprintf(stderr, "Usage: bench_store [LOG] [--records N] [--runs N]\n");
            return 2;
        }
    }
    if (count < 1) count = 1;

    try {
        const Locale locale = Locale::Default();
        LogWorkspace workspace(locale, LogDateOrder::DMY, Today());
        std::vector<std::string> sites;
        std::vector<TDateTime> lastSuccess;
        TDateTime first = 0;
        TDateTime last = EncodeDate(2006, 11, 30);
        if (!log.empty()) {
            const double loadMs = BestMs(1, [&] { workspace.Open(log, log); });
            std::printf("log_load_ms %.1f\n", loadMs);
            const TAlSiteList& list = *workspace.Sites();
            first = 1e300;
            last = 0;
            for (int i = 0; i < list.Count(); ++i) {
                const TAlSite& site = *list.SiteAt(i);
                sites.push_back(site.Name);
                lastSuccess.push_back(site.LastConnect);
                if (site.ConnCount() > 0) {
                    first = std::min(first, site.ConnAt(0).Time);
                    last = std::max(last, site.LastAttempt);
                }
            }
        } else {
            for (int i = 0; i < 2000; ++i) {
                sites.push_back("Site " + std::to_string(i));
                lastSuccess.push_back(last - i % 5);
            }
        }

        char folderTemplate[] = "/tmp/bench_store_XXXXXX";
        if (::mkdtemp(folderTemplate) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        const std::filesystem::path folder = folderTemplate;
        const std::string path = (folder / "records.sqlite").string();

        const std::vector<NewRecord> records = MakeRecords(sites, lastSuccess, count, last);
        {
            RecordStore store(path);
            ImportResult result;
            const double importMs = BestMs(1, [&] { result = store.Import(records); });
            if (!result.Ok()) throw std::runtime_error(result.error.message);
            std::printf("records %d\nsites %zu\nimport_ms %.1f\n", result.added, sites.size(), importMs);
        }
        std::printf("file_bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
        std::printf("open_ms %.2f\n", BestMs(runs, [&] { RecordStore store(path); }));

        RecordStore store(path);
        std::size_t read = 0;
        std::printf("read_all_ms %.1f\n", BestMs(runs, [&] { read = store.Read().All().size(); }));
        std::size_t listed = 0;
        const std::size_t samples = std::min<std::size_t>(200, sites.size());
        const double historyMs = BestMs(runs, [&] {
            for (std::size_t i = 0; i < samples; ++i)
                listed += store.History(sites[i * sites.size() / samples]).size();
        });
        std::printf("history_ms %.3f\nhistory_records %zu\n", historyMs / static_cast<double>(samples),
                    listed / static_cast<std::size_t>(runs) / samples);
        std::int64_t change = 0;
        const double addMs = BestMs(runs, [&] {
            const ChangeResult added = store.Add(MakeNote(sites.front(), kNoUnit, "one more"));
            if (!added.Ok()) throw std::runtime_error(added.error.message);
            change = added.change;
            store.Undo(change);
        });
        std::printf("add_and_undo_ms %.1f\n", addMs);

        if (!log.empty()) {
            workspace.ApplyFilter(DateFilter{std::floor(first), std::floor(last), 0});
            AttentionOptions options;
            int rows = 0;
            const double attentionMs = BestMs(runs, [&] {
                const Attention attention(*workspace.Sites(), options);
                rows = static_cast<int>(attention.Rows().size());
            });
            int marked = 0;
            int overdue = 0;
            const double recordedMs = BestMs(runs, [&] {
                const RecordSet set = store.Read();
                const Attention attention(*workspace.Sites(), options);
                const RecordedAttention recorded(attention, set);
                marked = 0;
                for (const AttentionRow& row : attention.Rows()) {
                    if (recorded.Of(row).state != RowRecord::State::None) ++marked;
                }
                overdue = recorded.OverdueCount() + recorded.SuspendedCount() + recorded.AcknowledgedCount();
            });
            std::printf("attention_ms %.1f\nattention_rows %d\n", attentionMs, rows);
            std::printf("attention_with_records_ms %.1f\nrows_marked %d\nsites_counted %d\n", recordedMs,
                        marked, overdue);
        }
        std::printf("records_read %zu\n", read);
        std::filesystem::remove_all(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_store: %s\n", e.what());
        return 1;
    }
    return 0;
}
