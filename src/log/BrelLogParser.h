#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogFollowState.h"
#include "log/ReadSettings.h"
#include "model/AlSiteList.h"
#include "platform/Locale.h"

namespace kelvane {

class CancelToken;
class LineHandler;

// Reads polling logs into site lists, reporting faulty lines through the prompt: the settings of a
// reading in one place, in front of the three classes that do it (LineHandler classifies and applies
// lines, LogFileReader reads a whole file, LogContinuation reads on in a followed one).
class TBrelLogParser {
public:
    explicit TBrelLogParser(Locale locale = Locale::Default(), ParsePrompt prompt = {});
    ~TBrelLogParser();
    TBrelLogParser(const TBrelLogParser&) = delete;
    TBrelLogParser& operator=(const TBrelLogParser&) = delete;

    // Reports progress while reading.
    void SetProgress(ParseProgress progress) { settings_.progress = std::move(progress); }

    // Stops a load from another thread: once the token fires, ParseFile and ParseText throw
    // LoadCancelled promptly, waiting reads included, and leave no thread running; the list being
    // loaded into is then to be dropped. Null (the default) for none; the token must outlive the load.
    void SetCancel(const CancelToken* cancel) { settings_.cancel = cancel; }

    // How many threads read a large file (0: one per processor), from what size they are used, and
    // about how large the parts are that they read.
    void SetParallelism(int threads, std::uint64_t minBytes = kParallelMinBytes,
                        std::uint64_t chunkBytes = kChunkBytes);
    static constexpr std::uint64_t kParallelMinBytes = ReadSettings::kParallelMinBytes;
    static constexpr std::uint64_t kChunkBytes = ReadSettings::kChunkBytes;

    // Instead of prompting, answers every faulty line OK and records it here (null: prompt again).
    void SetFaultyLineLog(std::vector<FaultyLine>* log) { settings_.faultyLog = log; }

    // The settings every reading goes by.
    const ReadSettings& Settings() const { return settings_; }

    // Reads the file into sites and runs UpdateSummaries; throws FileOpenError(fileName). Large regular
    // files are read in parallel parts, with the same result. A gzip-compressed file (known by its
    // first bytes) is read in one pass; when its data is damaged or cut off, what came before is kept
    // as from a file that ends there, then "Error reading compressed file: ..." thrown.
    void ParseFile(const std::string& fileName, TAlSiteList& sites);

    // Reads the file into a new list; throws FileOpenError(fileName), making no list.
    std::unique_ptr<TAlSiteList> ParseFile(const std::string& fileName);

    // Reads the file into sites as ParseFile does, and leaves in follow what Continue needs to read on
    // from the end of its last complete line. With wholeFile, a last line without its newline is read
    // too, as ParseFile reads it; otherwise it waits for its newline, as a continuation would.
    void ParseFile(const std::string& fileName, TAlSiteList& sites, LogFollowState& follow,
                   bool wholeFile = true);

    // Reads log text already in memory into sites and runs UpdateSummaries, as ParseFile does.
    void ParseText(std::string_view text, TAlSiteList& sites);

    // Starts filling sites line by line with ParseLine, with no current site.
    void Attach(TAlSiteList& sites);
    // Classifies and handles one line as read (for tests and fuzzing); throws the line's error. Lines
    // before Attach are passed over. What the lines record reaches the list by Finish.
    void ParseLine(std::string_view line);
    // Takes everything the lines since Attach recorded into the attached list and detaches it.
    void Finish();

    // Reads the lines appended to a loaded log since follow into the same list, up to the last complete
    // line, and moves follow on: the list then holds what a whole load of the file up to there would
    // give. Answers Reload when the file is no longer the one that was loaded and the caller must
    // load it again.
    ContinueStatus Continue(LogFollowState& follow, TAlSiteList& sites);
    // The first half of Continue, which does not touch any list: reads what was appended into appended.
    ContinueStatus ReadAppended(const LogFollowState& follow, AppendedLines& appended);
    // The second half: takes what ReadAppended read into the list the log was loaded into.
    static ContinueStatus TakeInto(AppendedLines& appended, TAlSiteList& sites, LogFollowState& follow);
    // Notes in follow where the current attempt now stands in a list the loaded records were moved
    // into (TAlSiteList::TakeInto): the newest of its site's attempts at its time.
    static void AnchorFollowState(LogFollowState& follow, const TAlSiteList& sites);

private:
    ReadSettings settings_;
    std::unique_ptr<LineHandler> attached_;  // lines handled one by one since Attach
    TAlSiteList* attachedList_ = nullptr;
    AppendedLines continued_;  // Continue's, kept for the capacity of its records
};

}  // namespace kelvane
