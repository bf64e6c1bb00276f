#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/LineHandler.h"
#include "log/LogFollowState.h"
#include "log/ReadSettings.h"
#include "log/RecordBatch.h"
#include "platform/Parallel.h"

namespace kelvane {

class FileReader;
class ModelArena;
class TAlSiteList;

// Reads a large regular log file in parts on several threads, with exactly the result of one pass.
// Parts begin at lines holding a good site header, so each starts afresh as one pass would at that
// line. Workers read a few parts ahead into batches of their own; the parts are then taken into the
// list in file order, faulty lines are put to the user in line order, and a Cancel at a prompt keeps
// exactly what one pass would have kept. A fired CancelToken stops everything with LoadCancelled.
class ParallelLoader {
public:
    // Loads the file named fileName through the settings' locale, faulty-line answers, progress and
    // cancel token, on settings.Threads() workers with parts of about settings.chunkBytes.
    ParallelLoader(const ReadSettings& settings, std::string fileName);
    ~ParallelLoader();
    ParallelLoader(const ParallelLoader&) = delete;
    ParallelLoader& operator=(const ParallelLoader&) = delete;

    // Reads the bytes from begin to size of an open regular file into sites, then runs UpdateSummaries.
    // begin is a line start where reading starts afresh (the file's start, or a good site header);
    // lineBase physical lines come before it.
    void Load(FileReader& file, std::uint64_t size, TAlSiteList& sites, std::uint64_t begin = 0,
              std::int32_t lineBase = 0);
    // The first line start from from (which follows a newline) to end that holds a good site header.
    static bool FirstHeaderIn(const FileReader& file, const Locale& locale, std::uint64_t from,
                              std::uint64_t end, std::uint64_t& start);
    // After Load: the physical lines read, whether the reading stopped early at a prompt's Cancel or
    // because the file got shorter, and the attempt the last line read left current.
    std::int32_t Lines() const { return lineBase_; }
    bool StoppedEarly() const { return stoppedEarly_; }
    const EndAttempt& LastAttempt() const { return lastAttempt_; }

private:
    struct Part;

    // Where parts may begin: line starts holding a good site header, near even shares of the file.
    std::vector<std::uint64_t> FindPartStarts(int count) const;
    // The first line start at or after from that holds a good site header; false when there is none.
    bool FindHeaderFrom(std::uint64_t from, std::uint64_t& start) const;
    // Cuts the file into parts at the starts found.
    void MakeParts();

    // Read-ahead: each worker takes the next part, no further than a few parts ahead of the taking.
    void ReadAhead();
    // Reads one part into a batch of its own on a worker, collecting its faulty lines; lineOrder
    // holds the worker's line-order records, lent to the part while it is read.
    void ReadPart(Part& part, RecordBatch::LineOrder& lineOrder);
    // Starts the workers; StopWorkers ends and joins them, also when the load fails.
    void StartWorkers();
    void StopWorkers();

    // Waits until a part has been read, reporting progress and watching the cancel token.
    void WaitFor(Part& part);
    // Take-in: puts a read part into sites after its prompts; false when the load ends with it.
    bool TakeInto(Part& part, TAlSiteList& sites);
    // Reads a part full of faulty lines again here, prompting line by line; false when the load ends.
    bool ReadAgainWithPrompts(Part& part, TAlSiteList& sites);
    // Cancel step: puts the part's faulty lines to the user in order; on a Cancel keeps what came
    // before the cancelled line (and what that line recorded) and returns false.
    bool ReplayPrompts(Part& part, TAlSiteList& sites);
    // Tells the progress callback the bytes read by all parts so far.
    void ReportProgress() const;
    // Lets the workers read further once count parts have been taken in.
    void MarkTaken(std::size_t count);

    const ReadSettings& settings_;
    ReadSettings partSettings_;  // what the workers read with: the locale alone, no prompt or progress
    std::string fileName_;
    LineHandler headers_;  // tells good site headers where parts may begin
    int threads_;
    std::uint64_t partBytes_;
    FileReader* file_ = nullptr;
    ModelArena* listMemory_ = nullptr;  // the memory of the list being loaded, where parts write records
    std::uint64_t size_ = 0;
    std::uint64_t begin_ = 0;
    std::vector<std::unique_ptr<Part>> parts_;
    std::int32_t lineBase_ = 0;   // physical lines before the part being taken in
    std::exception_ptr failure_;  // the read error that ended the load early
    bool stoppedEarly_ = false;   // a Cancel at a prompt, or a file cut short, ended the load
    EndAttempt lastAttempt_;      // the attempt the last line taken in left current

    std::mutex mutex_;  // guards what follows, shared with the workers
    std::condition_variable changed_;
    std::size_t nextPart_ = 0;
    std::size_t taken_ = 0;  // parts taken into the list so far
    bool stop_ = false;
    // Batches already taken in, kept for their capacity: a part then fills arrays that are in place.
    std::vector<RecordBatch> spare_;
    ThreadGroup pool_;
};

}  // namespace kelvane
