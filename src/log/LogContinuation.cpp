#include "log/LogContinuation.h"

#include <algorithm>

#include "log/LineHandler.h"
#include "log/LinePass.h"
#include "log/LineReader.h"
#include "log/ParallelLoader.h"
#include "model/AlSiteList.h"
#include "platform/Exception.h"
#include "platform/FileReader.h"

namespace kelvane {

namespace {

constexpr std::size_t kFirstLineBytes = 256;
constexpr std::size_t kScanBlock = 64u << 10;
// A line longer than this that was read without its newline is not compared again: the file is read again.
constexpr std::uint64_t kMaxTailCheck = 1u << 20;

// Up to count bytes of the file from offset; fewer where it ends.
std::string ReadBytes(const FileReader& file, std::uint64_t offset, std::uint64_t count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = file.ReadAt(offset + got, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::string LogContinuation::FirstLine(const FileReader& file, std::uint64_t size) {
    std::string bytes = ReadBytes(file, 0, std::min<std::uint64_t>(size, kFirstLineBytes));
    if (const std::size_t nl = bytes.find('\n'); nl != std::string::npos) bytes.resize(nl + 1);
    return bytes;
}

std::uint64_t LogContinuation::EndOfLastLine(const FileReader& file, std::uint64_t from, std::uint64_t size) {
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

std::string LogContinuation::BytesBefore(const FileReader& file, std::uint64_t position) {
    const std::uint64_t count = std::min<std::uint64_t>(position, LogFollowState::kBeforeBytes);
    return ReadBytes(file, position - count, count);
}

void LogContinuation::Anchor(LogFollowState& follow, const TAlSiteList& sites) {
    if (!follow.attempt.has) return;
    const TAlSite* site = sites.FindSite(follow.attempt.siteName);
    const std::int32_t count = site ? site->ConnsAt(follow.attempt.time) : 0;
    follow.attemptRank = count - 1;
    if (count == 0) follow.stale = true;  // a time that compares with nothing: cannot be found again
}

ContinueStatus LogContinuation::ReadOn(FileReader& file, const LogFollowState& follow, std::uint64_t end,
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
    if (!lastLine && settings_.InParts(end - next.position)) {
        std::uint64_t start = 0;
        if (ParallelLoader::FirstHeaderIn(file, settings_.locale, next.position, end, start))
            bulkStart = start;
    }
    LineHandler handler(settings_.locale);
    std::swap(handler.Records(), appended.records);  // recorded into the arrays kept from last time
    PassOptions options;
    options.fileName = next.path;
    options.lineBase = next.lines;
    options.reopen = &next.attempt;
    options.keepLastLine = lastLine;
    options.summarize = false;
    LineReader reader(file, next.position, bulkStart - next.position);
    const PassResult result = RunLines(handler, reader, settings_, options);
    std::swap(handler.Records(), appended.records);
    if (reader.EndedEarly()) {
        appended.records.Clear();
        return ContinueStatus::Reload;  // the file got shorter while it was read
    }
    const bool reopened = next.attempt.has;
    appended.newAttempts = appended.records.AttemptCount() - (reopened ? 1 : 0);
    appended.rankKnown = appended.newAttempts == 0 && reopened;
    appended.bytes += end - next.position;
    next.attempt = result.endAttempt;
    if (lastLine) {
        // Nothing complete was read: the position stays before the last line.
        next.tailRead = result.lines > next.lines;
        next.tailLine = next.tailRead ? result.lastLine : std::string();
        next.tailBytes = end - next.position;
    } else {
        next.position = bulkStart;
        next.lines = result.lines;
    }
    if (result.end == PassEnd::PromptCancel) {
        next.followable = false;
        return ContinueStatus::NotFollowable;
    }
    if (bulkStart == end) return ContinueStatus::Appended;

    return ReadInParts(file, end, appended);
}

ContinueStatus LogContinuation::ReadInParts(FileReader& file, std::uint64_t end, AppendedLines& appended) {
    LogFollowState& next = appended.next;
    appended.bulk = std::make_unique<TAlSiteList>();
    ParallelLoader loader(settings_, next.path);
    loader.Load(file, end, *appended.bulk, next.position, next.lines);
    next.attempt = loader.LastAttempt();  // the parts begin at a good header: the last one's is current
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

ContinueStatus LogContinuation::ReadAppended(const LogFollowState& follow, AppendedLines& appended) {
    if (!follow.followable) return ContinueStatus::NotFollowable;
    if (follow.stale) return ContinueStatus::Reload;
    FileReader file;
    if (!file.Open(follow.path, settings_.cancel))
        return file.OpenFoundNothing() ? ContinueStatus::Missing : ContinueStatus::Unreadable;
    if (!file.IsRegular()) return ContinueStatus::Unreadable;
    const FileIdentity identity = file.Identity();
    if (identity.known && follow.identity.known && !(identity == follow.identity))
        return ContinueStatus::Reload;
    const std::uint64_t size = file.SizeAtOpen();
    if (size < follow.position + follow.tailBytes) return ContinueStatus::Reload;
    if (FirstLine(file, size).compare(0, follow.firstLine.size(), follow.firstLine) != 0)
        return ContinueStatus::Reload;
    // Truncated and written again longer, beginning as before (a copy-truncate): the first line is the
    // same, the bytes before where the reading stopped are not.
    if (BytesBefore(file, follow.position) != follow.before) return ContinueStatus::Reload;
    const std::uint64_t end = EndOfLastLine(file, follow.position, size);
    if (end == follow.position) return ContinueStatus::Unchanged;  // a line still being written waits
    const ContinueStatus status = ReadOn(file, follow, end, false, appended);
    if (appended.next.position != follow.position)
        appended.next.before = BytesBefore(file, appended.next.position);
    return status;
}

ContinueStatus LogContinuation::TakeInto(AppendedLines& appended, TAlSiteList& sites,
                                         LogFollowState& follow) {
    // The attempt the lines went on with is changed first, while the site's attempts are in order.
    if (!appended.records.ReviseReopened(sites, follow.attemptRank)) {
        appended.records.Clear();
        follow.stale = true;
        return ContinueStatus::Reload;
    }
    appended.records.TakeInto(sites);
    if (appended.bulk) appended.bulk->TakeInto(sites);
    sites.UpdateSummaries();
    const std::int32_t rank = follow.attemptRank;
    follow = std::move(appended.next);
    if (appended.rankKnown) {
        follow.attemptRank = rank;
    } else {
        Anchor(follow, sites);
    }
    return ContinueStatus::Appended;
}

}  // namespace kelvane
