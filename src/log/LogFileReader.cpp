#include "log/LogFileReader.h"

#include "log/GzipReader.h"
#include "log/LineHandler.h"
#include "log/LinePass.h"
#include "log/LineReader.h"
#include "log/LogContinuation.h"
#include "log/ParallelLoader.h"
#include "model/AlSiteList.h"
#include "platform/Exception.h"
#include "platform/FileReader.h"

namespace kelvane {

namespace {

// One pass over a reader's lines into sites, faulty lines put to the user.
PassResult ReadAll(LineReader& reader, const ReadSettings& settings, const std::string& fileName,
                   TAlSiteList& sites, std::uint64_t totalBytes) {
    LineHandler handler(settings.locale);
    PassOptions options;
    options.fileName = fileName;
    options.sites = &sites;
    options.totalBytes = totalBytes;
    return RunLines(handler, reader, settings, options);
}

}  // namespace

std::string LogFileReader::ReadStart(FileReader& file) {
    std::string start(2, '\0');
    std::size_t got = 0;
    while (got < start.size()) {
        const std::size_t n = file.Read(start.data() + got, start.size() - got);
        if (n == 0) break;
        got += n;
    }
    start.resize(got);
    return start;
}

void LogFileReader::Read(const std::string& fileName, TAlSiteList& sites, LogFollowState* follow,
                         bool wholeFile) {
    if (follow) {
        *follow = LogFollowState{};
        follow->path = fileName;
    }
    FileReader file;
    if (!file.Open(fileName, settings_.cancel)) throw FileOpenError(fileName);

    // The first bytes tell a compressed log from a plain one, whatever the file is called.
    std::string start = ReadStart(file);
    if (GzipReader::IsGzip(start)) {
        // One sequential pass, decompressing as it goes: parts of a compressed file cannot be found
        // without decompressing all that comes before them, and its text cannot be continued from
        // a byte position, so it is not followed.
        GzipReader text(file, std::move(start), fileName);
        LineReader reader(text);
        const PassResult result = ReadAll(reader, settings_, fileName, sites, file.SizeAtOpen());
        // What came before damage is in the list, as from a file that ends there; a Cancel at a prompt
        // stopped the reading before anything after that line mattered.
        if (result.end == PassEnd::Done) text.ThrowIfDamaged();
        return;
    }
    if (!file.IsRegular()) {
        // A stream is read as it comes, and not followed.
        LineReader reader(file);
        reader.Unread(start);
        ReadAll(reader, settings_, fileName, sites, 0);
        return;
    }
    if (follow) return ReadFollowed(file, fileName, sites, *follow, wholeFile);

    // A file still being written is read up to the size it had when opened: a consistent prefix.
    const std::uint64_t size = file.SizeAtOpen();
    if (settings_.InParts(size)) {
        ParallelLoader(settings_, fileName).Load(file, size, sites);
        return;
    }
    LineReader reader(file, 0, size);
    ReadAll(reader, settings_, fileName, sites, size);
}

void LogFileReader::ReadFollowed(FileReader& file, const std::string& fileName, TAlSiteList& sites,
                                 LogFollowState& follow, bool wholeFile) {
    follow.identity = file.Identity();
    const std::uint64_t size = file.SizeAtOpen();
    follow.firstLine = LogContinuation::FirstLine(file, size);
    const std::uint64_t complete = LogContinuation::EndOfLastLine(file, 0, size);

    bool stopped = false;
    EndAttempt end;
    if (settings_.InParts(complete)) {
        ParallelLoader loader(settings_, fileName);
        loader.Load(file, complete, sites);
        follow.lines = loader.Lines();
        stopped = loader.StoppedEarly();
        end = loader.LastAttempt();
    } else {
        LineReader reader(file, 0, complete);
        const PassResult result = ReadAll(reader, settings_, fileName, sites, size);
        follow.lines = result.lines;
        stopped = result.end == PassEnd::PromptCancel || reader.EndedEarly();
        end = result.endAttempt;
    }
    if (stopped) return;
    follow.position = complete;
    follow.before = LogContinuation::BytesBefore(file, complete);
    follow.attempt = std::move(end);
    follow.followable = true;
    LogContinuation::Anchor(follow, sites);
    if (!wholeFile || complete == size) return;

    // The last line has no newline yet: read as a whole load reads it, and noted so that a
    // continuation can tell whether it was completed as it was read.
    ReadSettings quiet = settings_;
    quiet.progress = nullptr;
    AppendedLines tail;
    const ContinueStatus status = LogContinuation(quiet).ReadOn(file, follow, size, true, tail);
    if (status == ContinueStatus::Reload) {
        follow.stale = true;  // the file got shorter while it was read
        return;
    }
    LogContinuation::TakeInto(tail, sites, follow);
    if (status == ContinueStatus::NotFollowable) follow.followable = false;
    if (settings_.progress) settings_.progress(size, size);
}

void LogFileReader::ReadText(std::string_view text, TAlSiteList& sites) {
    LineReader reader(text);
    ReadAll(reader, settings_, std::string(), sites, text.size());
}

}  // namespace kelvane
