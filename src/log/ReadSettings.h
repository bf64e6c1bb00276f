#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Locale.h"
#include "platform/Parallel.h"

namespace kelvane {

class CancelToken;

// Asked for every faulty line with its caption and text; true goes on (OK), false stops (Cancel).
using ParsePrompt = std::function<bool(const std::string& caption, const std::string& text)>;

// Told how far a load has come: bytes read so far and the file's size (0 when unknown).
using ParseProgress = std::function<void(std::uint64_t bytesRead, std::uint64_t totalBytes)>;

// A faulty line read without a prompt (while following a log): the file, the line's physical number
// and the caption and text its prompt would have shown.
struct FaultyLine {
    std::string file;
    std::int32_t lineNo = 0;
    std::string caption;
    std::string text;
    bool operator==(const FaultyLine&) const = default;
};

// How logs are read: the locale their dates are read in, where faulty lines go, progress, the cancel
// token, and when large files are read in parts on several threads. One value, handed whole to each
// of the readers.
struct ReadSettings {
    static constexpr std::uint64_t kParallelMinBytes = 8u << 20;
    static constexpr std::uint64_t kChunkBytes = 16u << 20;

    Locale locale = Locale::Default();
    ParsePrompt prompt;                            // null: faulty lines are passed over unasked
    std::vector<FaultyLine>* faultyLog = nullptr;  // not null: faulty lines answered OK and kept here
    ParseProgress progress;
    const CancelToken* cancel = nullptr;  // must outlive the reading
    int threads = 0;                      // 0: one per processor
    std::uint64_t parallelMinBytes = kParallelMinBytes;
    std::uint64_t chunkBytes = kChunkBytes;  // about the size of each part

    // True when this many bytes are read in parts on several threads.
    bool InParts(std::uint64_t bytes) const { return bytes >= parallelMinBytes && threads != 1; }
    // The number of threads that read parts.
    int Threads() const { return WorkerThreads(threads); }

    // Puts a faulty line of fileName to the user (or records it); true goes on, false stops.
    bool ReportFaultyLine(const std::string& fileName, std::int32_t lineNo, const std::string& message,
                          std::string_view line) const {
        if (!prompt && !faultyLog) return true;
        std::string text = "Line " + std::to_string(lineNo) + ": \"";
        text.append(line);
        text += "\"";
        std::string caption = "BrelLogParser Error: " + message;
        if (faultyLog) {
            faultyLog->push_back(FaultyLine{fileName, lineNo, std::move(caption), std::move(text)});
            return true;
        }
        return prompt(caption, text);
    }
};

}  // namespace kelvane
