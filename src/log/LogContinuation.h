#pragma once

#include <cstdint>
#include <string>

#include "log/LogFollowState.h"
#include "log/ReadSettings.h"

namespace kelvane {

class FileReader;
class TAlSiteList;

// Continues a followed log: reads only what was appended since its follow state, through the same
// line handling as a whole load, so that the list always equals a whole load of the file up to its
// last complete line. Reading (ReadAppended, on any thread) touches no list; taking in (TakeInto,
// where the list lives) does.
class LogContinuation {
public:
    explicit LogContinuation(const ReadSettings& settings) : settings_(settings) {}

    // Reads the lines appended to a loaded log since follow into appended. Answers Reload when the
    // file is no longer the one that was loaded (another file, shorter, another first line, other
    // bytes before where the reading stopped): the caller must read it again.
    ContinueStatus ReadAppended(const LogFollowState& follow, AppendedLines& appended);

    // Takes what ReadAppended read into the list the log was loaded into, runs UpdateSummaries, and
    // moves follow on. Appended, or Reload when the list no longer holds the attempt the appended
    // lines go on with.
    static ContinueStatus TakeInto(AppendedLines& appended, TAlSiteList& sites, LogFollowState& follow);

    // Notes in follow where the current attempt now stands in a list the loaded records were moved
    // into: the newest of its site's attempts at its time.
    static void Anchor(LogFollowState& follow, const TAlSiteList& sites);

    // Reads [follow.position, end) of an open file as lines following on from follow (the end of the
    // file too when lastLine, a line without its newline included) into appended.
    ContinueStatus ReadOn(FileReader& file, const LogFollowState& follow, std::uint64_t end, bool lastLine,
                          AppendedLines& appended);

    // The file's first bytes, up to and including its first newline, at most 256.
    static std::string FirstLine(const FileReader& file, std::uint64_t size);
    // Just past the last newline in [from, size), or from when there is none.
    static std::uint64_t EndOfLastLine(const FileReader& file, std::uint64_t from, std::uint64_t size);
    // The bytes of the file just before position, at most LogFollowState::kBeforeBytes.
    static std::string BytesBefore(const FileReader& file, std::uint64_t position);

private:
    // Reads [appended.next.position, end) of an open file, which begins at a good site header, in parts
    // on several threads into appended.bulk, and moves appended.next on.
    ContinueStatus ReadInParts(FileReader& file, std::uint64_t end, AppendedLines& appended);

    const ReadSettings& settings_;
};

}  // namespace kelvane
