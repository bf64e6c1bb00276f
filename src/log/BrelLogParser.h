#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogFollowState.h"
#include "log/ParsedPart.h"
#include "model/AlSiteList.h"
#include "platform/Locale.h"

namespace kelvane {

class CancelToken;
class FileReader;
class LineReader;
class ParallelLoader;

// Asked for every faulty line with its caption and text; true goes on (OK), false stops (Cancel).
using ParsePrompt = std::function<bool(const std::string& caption, const std::string& text)>;

// Told how far a load has come: bytes read so far and the file's size (0 when unknown).
using ParseProgress = std::function<void(std::uint64_t bytesRead, std::uint64_t totalBytes)>;

// Reads one polling log into a site list, reporting faulty lines through the prompt.
class TBrelLogParser {
public:
    explicit TBrelLogParser(Locale locale = Locale::Default(), ParsePrompt prompt = {});
    ~TBrelLogParser();
    TBrelLogParser(const TBrelLogParser&) = delete;
    TBrelLogParser& operator=(const TBrelLogParser&) = delete;

    // Reports progress while reading.
    void SetProgress(ParseProgress progress) { progress_ = std::move(progress); }

    // Stops a load from another thread: once the token fires, ParseFile and ParseText throw
    // LoadCancelled promptly, waiting reads included, and leave no thread running; the list being
    // loaded into is then to be dropped. Null (the default) for none; the token must outlive the load.
    void SetCancel(const CancelToken* cancel) { cancel_ = cancel; }

    // How many threads read a large file (0: one per processor), from what size they are used, and
    // about how large the parts are that they read.
    void SetParallelism(int threads, std::uint64_t minBytes = kParallelMinBytes,
                        std::uint64_t chunkBytes = kChunkBytes);
    static constexpr std::uint64_t kParallelMinBytes = 8u << 20;
    static constexpr std::uint64_t kChunkBytes = 4u << 20;
    // Faulty lines one part may hold before it is read again in line order with live prompts.
    static constexpr std::size_t kMaxCollectedErrors = 10000;
    // Attempts recorded before they are taken into the list, at the next good site header.
    static constexpr std::size_t kBatchAttempts = 1u << 16;

    // Reads the file into sites and runs UpdateSummaries; throws "Error opening file: " + fileName.
    // Large regular files are read in parallel parts, with the same result. A gzip-compressed file
    // (known by its first bytes) is read in one pass; when its data is damaged or cut off, what came
    // before is kept as from a file that ends there, then "Error reading compressed file: ..." thrown.
    void ParseFile(const std::string& fileName, TAlSiteList& sites);

    // Reads the file into a new list; throws "Error opening file: " + fileName, making no list.
    std::unique_ptr<TAlSiteList> ParseFile(const std::string& fileName);

    // Reads log text already in memory into sites and runs UpdateSummaries, as ParseFile does.
    void ParseText(std::string_view text, TAlSiteList& sites);

    // Starts filling sites line by line with ParseLine, with no current site (ParseFile does this itself).
    void Attach(TAlSiteList& sites);

    // Classifies and handles one line as read (exposed for tests and fuzzing); throws the line's error.
    // What the lines record reaches the attached list in batches, and all of it by Finish.
    void ParseLine(std::string_view line);

    // Takes everything the lines since Attach recorded into the attached list and detaches it.
    void Finish();

    // Physical number of the line last read.
    std::int32_t LineNo() const { return lineNo_; }

    // Reads the file into sites as ParseFile does, and leaves in follow what Continue needs to read on
    // from the end of its last complete line. With wholeFile, a last line without its newline is read
    // too, as ParseFile reads it; otherwise it waits for its newline, as a continuation would.
    void ParseFile(const std::string& fileName, TAlSiteList& sites, LogFollowState& follow,
                   bool wholeFile = true);

    // Instead of prompting, answers every faulty line OK and records it here (null: prompt again).
    void SetFaultyLineLog(std::vector<FaultyLine>* log) { faultyLog_ = log; }

    // Reads the lines appended to a loaded log since follow into the same list, up to the last complete
    // line, and moves follow on: the list then holds what a whole load of the file up to there would
    // give. Answers Reload when the file is no longer the one that was loaded (shorter, another file,
    // another first line) and the caller must load it again.
    ContinueStatus Continue(LogFollowState& follow, TAlSiteList& sites);
    // The first half of Continue, which does not touch any list: reads what was appended into appended.
    ContinueStatus ReadAppended(const LogFollowState& follow, AppendedLines& appended);
    // The second half: takes what ReadAppended read into the list the log was loaded into, runs
    // UpdateSummaries, and moves follow on. Appended, or Reload when the list no longer holds the
    // attempt the appended lines go on with.
    static ContinueStatus TakeAppended(AppendedLines& appended, TAlSiteList& sites, LogFollowState& follow);
    // Notes in follow where the current attempt now stands in a list the loaded records were moved
    // into (TAlSiteList::Absorb): the newest of its site's attempts at its time.
    static void AnchorFollowState(LogFollowState& follow, const TAlSiteList& sites);

private:
    friend class ParallelLoader;  // reads parts with parsers of its own and replays their prompts

    struct LineError {
        std::int32_t lineNo;
        std::string message;
        std::string text;
    };

    // How ParseLines treats the lines of one reader: their numbering, where it stops, and where faulty
    // lines go (the parallel loader reads parts with collected errors and replays them in order).
    struct LineRun {
        std::int32_t lineBase = 0;                    // physical lines before the reader's first
        std::int32_t stopBeforeLine = 0;              // when positive, reading stops before this line
        std::vector<LineError>* collected = nullptr;  // faulty lines go here instead of to the prompt
        const EndAttempt* reopen = nullptr;           // an attempt in a list the lines go on with
        bool keepLastLine = false;                    // keep the text of the last line read
    };
    // How a run of ParseLines ended.
    enum class RunEnd {
        Done,           // the input ended, or the stop line came
        PromptCancel,   // the user stopped the reading at a prompt
        TooManyErrors,  // collecting gave up: the lines must be read again with prompts
    };

    // Reads every line of the reader into sites, then runs UpdateSummaries unless told not to. With
    // no list the records stay in part_ for the caller.
    RunEnd ParseLines(LineReader& reader, TAlSiteList* sites, std::uint64_t totalBytes, bool summarize,
                      const LineRun& run);
    // As above for a whole input of its own, faulty lines put to the prompt.
    void ParseLines(LineReader& reader, TAlSiteList& sites, std::uint64_t totalBytes);
    // Reads a gzip-compressed file whose first bytes, start, were already taken from it.
    // The first two bytes of a file just opened, fewer at its end: they tell a compressed log.
    static std::string ReadStart(FileReader& file);
    void ParseCompressed(FileReader& file, std::string start, const std::string& fileName,
                         TAlSiteList& sites);
    // Sets up a reading into sites, or into part_ alone.
    void Begin(TAlSiteList* sites);
    // Takes a site header apart; throws its format error.
    void ReadSiteHeader(std::string_view line, TDateTime& time, std::string_view& name,
                        std::string_view& path) const;
    // Reads [follow.position, end) of an open file as lines following on from follow (the end of the
    // file too when lastLine, a line without its newline included) into part_, no list attached.
    ContinueStatus ReadOn(FileReader& file, const LogFollowState& follow, std::uint64_t end, bool lastLine,
                          AppendedLines& appended);
    // Reads [appended.next.position, end) of an open file, which begins at a good site header, in parts
    // on several threads into appended.bulk, and moves appended.next on.
    ContinueStatus ReadInParts(FileReader& file, std::uint64_t end, AppendedLines& appended);
    // Notes the current attempt of part_ (or none) as the end state of a run.
    void NoteEnd();
    void DoSiteLine(std::string_view line);
    void DoConnErrorLine(std::string_view line);
    void DoOnlineLine(std::string_view line);
    void DoUnitAlarmsLine(std::string_view line);
    void DoUnitTripsLine(std::string_view line);
    bool ReportError(const std::string& message, std::string_view line);

    Locale locale_;
    mutable Locale::DateMemo dateMemo_;  // header dates read by this parser, on its one thread
    ParsePrompt prompt_;
    ParseProgress progress_;
    const CancelToken* cancel_ = nullptr;
    bool reading_ = false;          // lines are being taken (Begin or Attach was called)
    TAlSiteList* sites_ = nullptr;  // where part_ goes, when reading into a list
    ParsedPart part_;               // what the lines read so far recorded
    std::int32_t lineNo_ = 0;
    std::int32_t linesRead_ = 0;                    // physical lines the last run went through
    EndAttempt endAttempt_;                         // the current attempt where the last run stopped
    std::vector<FaultyLine>* faultyLog_ = nullptr;  // faulty lines answered OK without a prompt
    std::string fileName_;                          // the file being read, for faultyLog_
    std::string lastLineText_;                      // the last line read, when a run keeps it
    AppendedLines continued_;                       // Continue's, kept for the capacity of its records
    int threads_ = 0;
    std::uint64_t parallelMinBytes_ = kParallelMinBytes;
    std::uint64_t chunkBytes_ = kChunkBytes;
};

}  // namespace kelvane
