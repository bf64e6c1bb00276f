// Following a growing log: a load that leaves where it stopped, and continuations that read only what
// was appended since, through the same parser state, so that a followed log always equals a whole
// load of it up to its last complete line.
#include <algorithm>
#include <thread>

#include "log/BrelLogParser.h"
#include "log/GzipReader.h"
#include "log/LineReader.h"
#include "log/ParallelLoader.h"
#include "platform/Exception.h"
#include "platform/FileReader.h"

namespace kelvane {

namespace {

constexpr std::size_t kFirstLineBytes = 256;
constexpr std::size_t kScanBlock = 64u << 10;
// A line longer than this that was read without its newline is not compared again: the file is read again.
constexpr std::uint64_t kMaxTailCheck = 1u << 20;

// The file's first bytes, up to and including its first newline, at most kFirstLineBytes.
std::string FirstLine(const FileReader& file, std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kFirstLineBytes)), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = file.ReadAt(got, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    if (const std::size_t nl = bytes.find('\n'); nl != std::string::npos) bytes.resize(nl + 1);
    return bytes;
}

// Just past the last newline in [from, size), or from when there is none.
std::uint64_t EndOfLastLine(const FileReader& file, std::uint64_t from, std::uint64_t size) {
    std::string block(kScanBlock, '\0');
    std::uint64_t end = size;
    while (end > from) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kScanBlock, end - from));
        const std::uint64_t start = end - n;
        std::size_t got = 0;
        while (got < n) {
            const std::size_t k = file.ReadAt(start + got, block.data() + got, n - got);
            if (k == 0) return from;  // shorter than it said: nothing complete to read
            got += k;
        }
        const std::size_t nl = std::string_view(block.data(), n).rfind('\n');
        if (nl != std::string_view::npos) return start + nl + 1;
        end = start;
    }
    return from;
}

}  // namespace

void TBrelLogParser::AnchorFollowState(LogFollowState& follow, const TAlSiteList& sites) {
    if (!follow.attempt.has) return;
    const TAlSite* site = sites.FindSite(follow.attempt.siteName);
    const std::int32_t count = site ? site->ConnsAt(follow.attempt.time) : 0;
    follow.attemptRank = count - 1;
    if (count == 0) follow.stale = true;  // a time that compares with nothing: cannot be found again
}

void TBrelLogParser::ParseFile(const std::string& fileName, TAlSiteList& sites, LogFollowState& follow,
                               bool wholeFile) {
    fileName_ = fileName;
    follow = LogFollowState{};
    follow.path = fileName;
    FileReader file;
    if (!file.Open(fileName, cancel_)) throw FileOpenError("Error opening file: " + fileName);
    // A compressed log is read as ParseFile reads it, and not followed: its text cannot be
    // continued from a byte position.
    std::string start = ReadStart(file);
    if (GzipReader::IsGzip(start)) return ParseCompressed(file, std::move(start), fileName, sites);
    if (!file.IsRegular()) {
        // A stream is read as ParseFile reads it, and not followed.
        LineReader reader(file);
        reader.Unread(start);
        ParseLines(reader, sites, 0);
        return;
    }
    follow.identity = file.Identity();
    const std::uint64_t size = file.SizeAtOpen();
    follow.firstLine = FirstLine(file, size);
    const std::uint64_t complete = EndOfLastLine(file, 0, size);

    bool stopped = false;
    endAttempt_ = EndAttempt{};
    if (complete >= parallelMinBytes_ && threads_ != 1) {
        const int threads =
            threads_ > 0 ? threads_ : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        ParallelLoader loader(*this, threads, chunkBytes_);
        loader.Load(file, complete, sites);
        follow.lines = loader.Lines();
        stopped = loader.StoppedEarly();
    } else {
        LineReader reader(file, 0, complete);
        const RunEnd end = ParseLines(reader, &sites, size, true, LineRun{});
        follow.lines = linesRead_;
        stopped = end == RunEnd::PromptCancel || reader.EndedEarly();
    }
    if (stopped) return;
    follow.position = complete;
    follow.attempt = endAttempt_;
    follow.followable = true;
    AnchorFollowState(follow, sites);
    if (!wholeFile || complete == size) return;

    // The last line has no newline yet: read as a whole load reads it, and noted so that a
    // continuation can tell whether it was completed as it was read.
    AppendedLines tail;
    const ParseProgress progress = std::move(progress_);
    progress_ = nullptr;
    const ContinueStatus status = ReadOn(file, follow, size, true, tail);
    progress_ = progress;
    if (status == ContinueStatus::Reload) {
        follow.stale = true;  // the file got shorter while it was read
        return;
    }
    TakeAppended(tail, sites, follow);
    if (status == ContinueStatus::NotFollowable) follow.followable = false;
    if (progress_) progress_(size, size);
}

ContinueStatus TBrelLogParser::ReadOn(FileReader& file, const LogFollowState& follow, std::uint64_t end,
                                      bool lastLine, AppendedLines& appended) {
    appended.records.Clear();
    appended.bulk.reset();
    appended.next = follow;
    appended.newAttempts = 0;
    appended.bytes = 0;
    LogFollowState& next = appended.next;
    if (next.tailRead) {
        // The line read without its newline: passed over when completed as it was read, since what
        // it recorded is in the list already; completed otherwise, the file is read again.
        std::string text;
        const std::uint64_t nl = [&] {
            std::string block(
                static_cast<std::size_t>(std::min<std::uint64_t>(end - next.position, kMaxTailCheck)), '\0');
            const std::size_t got = file.ReadAt(next.position, block.data(), block.size());
            block.resize(got);
            const std::size_t at = block.find('\n');
            if (at == std::string::npos) return std::uint64_t{0};
            text.assign(block, 0, at + 1);
            return next.position + at + 1;
        }();
        if (nl == 0) return ContinueStatus::Reload;
        LineReader reader(text);
        std::string_view line;
        if (!reader.Next(line) || line != next.tailLine) return ContinueStatus::Reload;
        next.position = nl;
        next.lines += 1;
        next.tailRead = false;
        next.tailLine.clear();
        next.tailBytes = 0;
        appended.bytes += text.size();
        appended.rankKnown = true;
        if (next.position == end) return ContinueStatus::Appended;
    }

    // A large append is read in parts on several threads from its first good site header on, as a load
    // would read it; the lines before that header go on with the current attempt here.
    std::uint64_t bulkStart = end;
    const bool parts = !lastLine && end - next.position >= parallelMinBytes_ && threads_ != 1;
    if (parts) {
        std::uint64_t start = 0;
        if (ParallelLoader(*this, 1, chunkBytes_).FirstHeaderIn(file, next.position, end, start))
            bulkStart = start;
    }
    LineRun run;
    run.lineBase = next.lines;
    run.reopen = &next.attempt;
    run.keepLastLine = lastLine;
    LineReader reader(file, next.position, bulkStart - next.position);
    const RunEnd result = ParseLines(reader, nullptr, 0, false, run);
    if (reader.EndedEarly()) {
        part_.Clear();
        return ContinueStatus::Reload;  // the file got shorter while it was read
    }
    const bool reopened = next.attempt.has;
    appended.newAttempts = part_.AttemptCount() - (reopened ? 1 : 0);
    appended.rankKnown = appended.newAttempts == 0 && reopened;
    appended.bytes += end - next.position;
    std::swap(appended.records, part_);
    part_.Clear();
    next.attempt = endAttempt_;
    if (lastLine) {
        // Nothing complete was read: the position stays before the last line.
        next.tailRead = linesRead_ > next.lines;
        next.tailLine = next.tailRead ? lastLineText_ : std::string();
        next.tailBytes = end - next.position;
    } else {
        next.position = bulkStart;
        next.lines = linesRead_;
    }
    if (result == RunEnd::PromptCancel) {
        next.followable = false;
        return ContinueStatus::NotFollowable;
    }
    if (bulkStart == end) return ContinueStatus::Appended;

    return ReadInParts(file, end, appended);
}

ContinueStatus TBrelLogParser::ReadInParts(FileReader& file, std::uint64_t end, AppendedLines& appended) {
    LogFollowState& next = appended.next;
    const int threads =
        threads_ > 0 ? threads_ : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    appended.bulk = std::make_unique<TAlSiteList>();
    ParallelLoader loader(*this, threads, chunkBytes_);
    loader.Load(file, end, *appended.bulk, next.position, next.lines);
    next.attempt = endAttempt_;  // the parts begin at a good header: the last one's attempt is current
    next.lines = loader.Lines();
    next.position = end;
    appended.rankKnown = false;
    for (int i = 0; i < appended.bulk->Count(); ++i)
        appended.newAttempts += static_cast<std::size_t>(appended.bulk->SiteAt(i)->ConnCount());
    if (loader.StoppedEarly()) {
        if (file.CurrentSize() < end) return ContinueStatus::Reload;
        next.followable = false;  // stopped at a prompt
        return ContinueStatus::NotFollowable;
    }
    return ContinueStatus::Appended;
}

ContinueStatus TBrelLogParser::ReadAppended(const LogFollowState& follow, AppendedLines& appended) {
    if (!follow.followable) return ContinueStatus::NotFollowable;
    if (follow.stale) return ContinueStatus::Reload;
    fileName_ = follow.path;
    FileReader file;
    if (!file.Open(follow.path, cancel_))
        return file.OpenFoundNothing() ? ContinueStatus::Missing : ContinueStatus::Unreadable;
    if (!file.IsRegular()) return ContinueStatus::Unreadable;
    const FileIdentity identity = file.Identity();
    if (identity.known && follow.identity.known && !(identity == follow.identity))
        return ContinueStatus::Reload;
    const std::uint64_t size = file.SizeAtOpen();
    if (size < follow.position + follow.tailBytes) return ContinueStatus::Reload;
    if (FirstLine(file, size).compare(0, follow.firstLine.size(), follow.firstLine) != 0)
        return ContinueStatus::Reload;
    const std::uint64_t end = EndOfLastLine(file, follow.position, size);
    if (end == follow.position) return ContinueStatus::Unchanged;  // a line still being written waits
    return ReadOn(file, follow, end, false, appended);
}

ContinueStatus TBrelLogParser::TakeAppended(AppendedLines& appended, TAlSiteList& sites,
                                            LogFollowState& follow) {
    // The attempt the lines went on with is changed first, while the site's attempts are in order.
    if (!appended.records.ReviseReopened(sites, follow.attemptRank)) {
        appended.records.Clear();
        follow.stale = true;
        return ContinueStatus::Reload;
    }
    appended.records.TakeInto(sites);
    if (appended.bulk) sites.Absorb(*appended.bulk);
    sites.UpdateSummaries();
    const std::int32_t rank = follow.attemptRank;
    follow = std::move(appended.next);
    if (appended.rankKnown) {
        follow.attemptRank = rank;
    } else {
        AnchorFollowState(follow, sites);
    }
    return ContinueStatus::Appended;
}

ContinueStatus TBrelLogParser::Continue(LogFollowState& follow, TAlSiteList& sites) {
    // The records' arrays are kept from one continuation to the next, so a log followed for long is
    // read into memory already in place.
    AppendedLines& appended = continued_;
    const ContinueStatus status = ReadAppended(follow, appended);
    if (status != ContinueStatus::Appended && status != ContinueStatus::NotFollowable) return status;
    if (status == ContinueStatus::NotFollowable && !follow.followable) return status;
    const ContinueStatus taken = TakeAppended(appended, sites, follow);
    return taken == ContinueStatus::Appended ? status : taken;
}

}  // namespace kelvane
