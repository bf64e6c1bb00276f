#include "log/ParallelLoader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "log/LinePass.h"
#include "log/LineReader.h"
#include "model/AlSiteList.h"
#include "platform/Exception.h"
#include "platform/FileReader.h"
#include "platform/LoadCancelled.h"
#include "platform/MemoryRegion.h"

namespace kelvane {

struct ParallelLoader::Part {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    RecordBatch records;
    std::vector<LineError> errors;
    std::int32_t lines = 0;  // physical lines in the part
    std::exception_ptr failure;
    bool tooManyErrors = false;
    bool endedEarly = false;  // the file shrank while this part was read
    std::atomic<std::uint64_t> bytesRead{0};
    bool done = false;
};

namespace {

// Headers come every few hundred bytes: a small block finds one, with little read in vain.
constexpr std::size_t kScanWindow = 8u << 10;

// The first line start at or after base + 1 (base is just before a line start, or a newline) and before
// size that holds a good site header, as headers tells them; false when there is none.
bool FindHeader(const FileReader& file, std::uint64_t size, const LineHandler& headers, std::uint64_t base,
                std::uint64_t& start) {
    std::string window(kScanWindow, '\0');
    while (base < size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kScanWindow, size - base));
        std::size_t got = 0;
        try {
            got = file.ReadAt(base, window.data(), want);
        } catch (const LoadCancelled&) {
            throw;
        } catch (const Exception&) {
            return false;  // an unreadable stretch: the part before it runs on
        }
        if (got == 0) return false;
        const std::string_view text(window.data(), got);
        const bool atEnd = base + text.size() >= size;
        std::size_t resume = text.size();  // where the next block read begins, within this one
        for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
            // The line after this newline, read by the same rules as every line of the load. An empty
            // or blank line is passed over: the reader would go on to the next line, judged at its own
            // newline.
            LineReader reader(text.substr(nl + 1));
            std::string_view line;
            if (!reader.Next(line) || reader.LineNo() != 1) continue;
            // A line cut by the block's end is judged again in the next block.
            if (!atEnd && line.size() < LineReader::kMaxLine &&
                text.find('\n', nl + 1) == std::string_view::npos) {
                resume = nl;
                break;
            }
            if (!headers.IsGoodHeader(line)) continue;
            start = base + nl + 1;
            return true;
        }
        if (atEnd) return false;
        base += std::max<std::size_t>(resume, 1);
    }
    return false;
}

}  // namespace

ParallelLoader::ParallelLoader(const ReadSettings& settings, std::string fileName)
    : settings_(settings),
      fileName_(std::move(fileName)),
      headers_(settings.locale),
      threads_(settings.Threads()),
      partBytes_(std::max<std::uint64_t>(1, settings.chunkBytes)) {
    partSettings_.locale = settings.locale;
}

ParallelLoader::~ParallelLoader() { StopWorkers(); }

bool ParallelLoader::FirstHeaderIn(const FileReader& file, const Locale& locale, std::uint64_t from,
                                   std::uint64_t end, std::uint64_t& start) {
    if (from == 0 || from >= end) return false;
    return FindHeader(file, end, LineHandler(locale), from - 1, start);
}

void ParallelLoader::Load(FileReader& file, std::uint64_t size, TAlSiteList& sites, std::uint64_t begin,
                          std::int32_t lineBase) {
    file_ = &file;
    listMemory_ = &sites.Records();
    size_ = size;
    begin_ = begin;
    failure_ = nullptr;
    stoppedEarly_ = false;
    lineBase_ = lineBase;
    lastAttempt_ = EndAttempt{};
    const CancelToken* cancel = settings_.cancel;
    LoadCancelled::ThrowIfCancelled(cancel);
    MakeParts();
    StartWorkers();
    try {
        for (std::size_t k = 0; k < parts_.size(); ++k) {
            Part& part = *parts_[k];
            WaitFor(part);
            LoadCancelled::ThrowIfCancelled(cancel);
            if (!TakeInto(part, sites)) {
                stoppedEarly_ = true;
                break;
            }
            MarkTaken(k + 1);
            ReportProgress();
        }
    } catch (const LoadCancelled&) {
        StopWorkers();  // the list goes to waste: no summaries for it
        throw;
    } catch (...) {
        StopWorkers();
        sites.UpdateSummaries();
        throw;
    }
    StopWorkers();
    MemoryRegion::ReturnFreeHeap();  // the batches just given up
    LoadCancelled::ThrowIfCancelled(cancel);
    if (settings_.progress) settings_.progress(size_, size_);
    sites.UpdateSummaries(threads_);
    if (failure_) std::rethrow_exception(failure_);
}

void ParallelLoader::MakeParts() {
    const int wanted = static_cast<int>(std::clamp<std::uint64_t>((size_ - begin_) / partBytes_, 2, 4096));
    const std::vector<std::uint64_t> starts = FindPartStarts(wanted);
    parts_.clear();
    for (std::size_t k = 0; k < starts.size(); ++k) {
        auto part = std::make_unique<Part>();
        part->begin = starts[k];
        part->end = k + 1 < starts.size() ? starts[k + 1] : size_;
        parts_.push_back(std::move(part));
    }
}

std::vector<std::uint64_t> ParallelLoader::FindPartStarts(int count) const {
    std::vector<std::uint64_t> starts{begin_};
    for (int k = 1; k < count; ++k) {
        LoadCancelled::ThrowIfCancelled(settings_.cancel);
        const std::uint64_t share =
            begin_ + (size_ - begin_) * static_cast<std::uint64_t>(k) / static_cast<std::uint64_t>(count);
        // Searches begin one byte early, so the newline before a line start is always seen.
        std::uint64_t start = 0;
        if (!FindHeaderFrom(std::max(share, starts.back() + 1) - 1, start)) break;  // the last part runs on
        starts.push_back(start);
    }
    return starts;
}

bool ParallelLoader::FindHeaderFrom(std::uint64_t base, std::uint64_t& start) const {
    return FindHeader(*file_, size_, headers_, base, start);
}

void ParallelLoader::StartWorkers() {
    stop_ = false;
    nextPart_ = 0;
    taken_ = 0;
    pool_.Start(threads_, [this](int) { ReadAhead(); });
}

void ParallelLoader::StopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    pool_.Join();
}

void ParallelLoader::ReadAhead() {
    // Workers read ahead of the taking by a few parts only, which bounds the memory of unread parts.
    const std::size_t ahead = static_cast<std::size_t>(threads_) * 2;
    {
        RecordBatch::LineOrder lineOrder;  // this worker's line-order records, lent to each part it reads
        for (;;) {
            std::size_t k;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(
                    lock, [&] { return stop_ || nextPart_ >= parts_.size() || nextPart_ < taken_ + ahead; });
                if (stop_ || nextPart_ >= parts_.size()) break;
                k = nextPart_++;
            }
            ReadPart(*parts_[k], lineOrder);
        }
    }
    // The last parts are still being taken in, into the list's memory, while this worker's records
    // are not needed any more: their memory goes back now, not at the end of the load.
    MemoryRegion::ReturnFreeHeap();
}

void ParallelLoader::ReadPart(Part& part, RecordBatch::LineOrder& lineOrder) {
    LineHandler handler(partSettings_.locale);
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            handler.Records() = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    handler.Records().SwapLineOrder(lineOrder);
    const ParseProgress progress = [&part](std::uint64_t done, std::uint64_t) { part.bytesRead = done; };
    std::vector<LineError> errors;
    PassOptions options;
    options.fileName = fileName_;
    options.collected = &errors;
    options.listMemory = listMemory_;
    options.summarize = false;
    options.progress = &progress;
    bool tooManyErrors = false;
    try {
        LineReader lines(*file_, part.begin, part.end - part.begin);
        tooManyErrors = RunLines(handler, lines, partSettings_, options).end == PassEnd::TooManyErrors;
        part.lines = lines.LineNo();
        part.endedEarly = lines.EndedEarly();
    } catch (...) {
        part.failure = std::current_exception();
    }
    handler.Records().Group();
    handler.Records().SwapLineOrder(lineOrder);
    std::lock_guard lock(mutex_);
    part.records = std::move(handler.Records());
    part.errors = std::move(errors);
    part.tooManyErrors = tooManyErrors;
    part.bytesRead = part.end - part.begin;
    part.done = true;
    changed_.notify_all();
}

void ParallelLoader::WaitFor(Part& part) {
    std::unique_lock lock(mutex_);
    while (!part.done) {
        if (settings_.cancel && settings_.cancel->IsCancelled()) return;
        lock.unlock();
        ReportProgress();
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return part.done; });
    }
}

bool ParallelLoader::TakeInto(Part& part, TAlSiteList& sites) {
    if (part.tooManyErrors) return ReadAgainWithPrompts(part, sites);
    if (!ReplayPrompts(part, sites)) return false;
    LoadCancelled::ThrowIfCancelled(settings_.cancel);
    // A part begins at a good site header, so the last part's attempt is where the file leaves off.
    EndAttempt end;
    end.has = part.records.Current(end.siteName, end.sitePath, end.time);
    if (end.has) lastAttempt_ = std::move(end);
    part.records.TakeInto(sites);
    {
        std::lock_guard lock(mutex_);
        // Kept for the capacity of its arrays while a part is still to be read; after that, given up.
        if (nextPart_ < parts_.size()) {
            spare_.push_back(std::move(part.records));
        } else {
            spare_.clear();
            part.records = RecordBatch();
        }
    }
    if (part.failure) {
        // A read error midway: what came before it stays, then the caller hears of it.
        failure_ = part.failure;
        return false;
    }
    // A file cut short while it was read: what came before the cut is a consistent prefix, whatever
    // the later parts happened to see.
    if (part.endedEarly) return false;
    lineBase_ += part.lines;
    return true;
}

bool ParallelLoader::ReadAgainWithPrompts(Part& part, TAlSiteList& sites) {
    part.records.Clear();
    part.errors.clear();
    LineHandler live(settings_.locale);
    const ParseProgress noProgress;  // the part's bytes were counted when it was first read
    PassOptions options;
    options.fileName = fileName_;
    options.lineBase = lineBase_;
    options.sites = &sites;
    options.summarize = false;
    options.progress = &noProgress;
    LineReader reader(*file_, part.begin, part.end - part.begin);
    const PassResult result = RunLines(live, reader, settings_, options);
    if (result.endAttempt.has) lastAttempt_ = result.endAttempt;
    if (result.end == PassEnd::PromptCancel || reader.EndedEarly()) return false;
    lineBase_ += reader.LineNo();
    return true;
}

bool ParallelLoader::ReplayPrompts(Part& part, TAlSiteList& sites) {
    for (const LineError& error : part.errors) {
        LoadCancelled::ThrowIfCancelled(settings_.cancel);
        if (settings_.ReportFaultyLine(fileName_, lineBase_ + error.lineNo, error.message, error.text))
            continue;
        // The part again up to the cancelled line, its faulty lines set aside unasked.
        LineHandler prefix(settings_.locale);
        std::vector<LineError> unasked;
        PassOptions options;
        options.fileName = fileName_;
        options.stopBeforeLine = error.lineNo + 1;  // the faulty line keeps what it recorded
        options.collected = &unasked;
        options.sites = &sites;
        options.summarize = false;
        LineReader reader(*file_, part.begin, part.end - part.begin);
        RunLines(prefix, reader, partSettings_, options);
        return false;
    }
    return true;
}

void ParallelLoader::ReportProgress() const {
    if (!settings_.progress) return;
    std::uint64_t done = 0;
    for (const auto& p : parts_) done += p->bytesRead;
    settings_.progress(done, size_);
}

void ParallelLoader::MarkTaken(std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        taken_ = count;
    }
    changed_.notify_all();
}

}  // namespace kelvane
