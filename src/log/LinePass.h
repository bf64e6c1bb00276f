#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/LogFollowState.h"
#include "log/ReadSettings.h"

namespace kelvane {

class LineHandler;
class LineReader;
class ModelArena;
class TAlSiteList;

// A faulty line set aside during a pass, to be put to the user later in line order.
struct LineError {
    std::int32_t lineNo;
    std::string message;
    std::string text;
};

// How a pass over a reader's lines goes: their numbering, where it stops, where faulty lines go and
// where the records go.
struct PassOptions {
    std::string fileName;                         // named by faulty lines
    std::int32_t lineBase = 0;                    // physical lines before the reader's first
    std::int32_t stopBeforeLine = 0;              // when positive, the pass stops before this line
    std::vector<LineError>* collected = nullptr;  // faulty lines go here instead of to the user
    bool keepLastLine = false;                    // keep the text of the last line read
    const EndAttempt* reopen = nullptr;           // an attempt in a list the lines go on with
    // Where the records go, in batches and at the end, with UpdateSummaries when summarize; null: they
    // stay in the handler for the caller.
    TAlSiteList* sites = nullptr;
    // With sites null: the memory of the list the caller will take the records into
    // (TAlSiteList::Records), where the long stretches are written to stay (RecordBatch::WriteInto).
    ModelArena* listMemory = nullptr;
    bool summarize = true;
    std::uint64_t totalBytes = 0;  // for progress; 0 when unknown
    // Progress of this pass, instead of the settings' (null: the settings').
    const ParseProgress* progress = nullptr;
};

// How a pass ended.
enum class PassEnd {
    Done,           // the input ended, or the stop line came
    PromptCancel,   // the user stopped the reading at a prompt
    TooManyErrors,  // collecting gave up: the lines must be read again with prompts
};

// What a pass leaves behind besides its records.
struct PassResult {
    PassEnd end = PassEnd::Done;
    std::int32_t lines = 0;  // physical lines gone through, lineBase included
    EndAttempt endAttempt;   // the attempt the next line would attach to
    std::string lastLine;    // the last line read, when kept
};

// Faulty lines one pass may collect before it gives up and the lines are read again with prompts.
inline constexpr std::size_t kMaxCollectedErrors = 10000;

// Runs every line of reader through handler, its records emptied first. Faulty lines go to the user through
// settings (or to options.collected); a fired cancel token throws LoadCancelled and drops the records; a read
// error midway keeps what came before it, then is thrown.
PassResult RunLines(LineHandler& handler, LineReader& reader, const ReadSettings& settings,
                    const PassOptions& options);

}  // namespace kelvane
