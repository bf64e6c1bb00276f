#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "log/ReadSettings.h"
#include "log/RecordBatch.h"
#include "platform/DateTime.h"
#include "platform/FileReader.h"

namespace kelvane {

// The attempt that the lines at the end of a pass attach to.
struct EndAttempt {
    bool has = false;
    std::string siteName;
    std::string sitePath;
    TDateTime time = 0;
};

// Where the reading of a loaded log stopped and the line handler's state there, so that what is appended
// to the file later is read as if the whole file had been read at once.
struct LogFollowState {
    std::string path;
    FileIdentity identity;       // which file was read
    std::string firstLine;       // its first bytes, up to its first newline (at most 256)
    std::uint64_t position = 0;  // just past the last complete line read
    std::int32_t lines = 0;      // physical lines before position
    // The bytes just before position (at most kBeforeBytes): a file truncated and written again
    // longer, with the same first line, is told from the one read by these bytes.
    std::string before;
    static constexpr std::size_t kBeforeBytes = 4096;
    EndAttempt attempt;            // the attempt the next lines attach to
    std::int32_t attemptRank = 0;  // it came rank-th among its site's attempts at its time
    // A last line without its newline that a whole load read: the text it was read as. When the line
    // is completed the same, it is passed over; completed otherwise, the file must be read again.
    bool tailRead = false;
    std::string tailLine;
    std::uint64_t tailBytes = 0;  // the bytes it was read from
    bool followable = false;      // false for a stream, and after a Cancel at a prompt stopped the reading
    bool stale = false;           // what was loaded no longer matches the file: it must be read again
};

// How a continuation went.
enum class ContinueStatus {
    Unchanged,     // nothing complete was appended
    Appended,      // appended lines were read
    Reload,        // the file is not the one loaded (shorter, replaced, another first line): read it again
    Missing,       // the file is not there; what was loaded stays
    Unreadable,    // the path cannot be opened as a log (a folder, no permission); what was loaded stays
    NotFollowable  // the log was read from a stream, or its reading was stopped at a prompt
};

// What ReadAppended read, until TakeInto puts it into the list.
struct AppendedLines {
    RecordBatch records;                // the lines up to the first good site header
    std::unique_ptr<TAlSiteList> bulk;  // a large rest, read from there in parts on several threads
    LogFollowState next;                // the state once the records are in
    bool rankKnown = false;             // next's attempt is the one reopened, whose rank stays
    std::size_t newAttempts = 0;        // attempts that start in the appended lines
    std::uint64_t bytes = 0;            // bytes read
};

}  // namespace kelvane
