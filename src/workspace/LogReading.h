#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "log/LogFollowState.h"
#include "log/ReadSettings.h"
#include "model/AlSiteList.h"
#include "model/DateFilter.h"
#include "model/SiteTree.h"
#include "platform/CancelToken.h"
#include "platform/Locale.h"

namespace kelvane {

// A log loaded into a workspace: where it is, the name it is shown by, the locale its dates are read
// in (fixed at its first reading), and where following it stands.
struct LoadedLog {
    std::string path;  // in the file system's bytes
    std::string name;  // as the user gave it, for messages
    Locale logDates;
    LogFollowState follow;
    ContinueStatus last = ContinueStatus::Unchanged;  // how the last look at it went
};

// Takes a log read into a list of its own into sites, as if it had been read there after sites' own
// logs, and anchors its follow state in sites. Open then Add, and every reading again, merge this way.
void MergeLog(TAlSiteList& sites, TAlSiteList& read, LogFollowState& follow);

// What a front end hands a reading: where faulty lines go and where progress goes.
struct ReadHooks {
    ParsePrompt prompt;  // asked for each faulty line; null: answered OK without asking
    ParseProgress progress;
};

// One reading of logs for a LogWorkspace: made by the workspace (Begin...), run on any thread (Run),
// stopped from any thread (Cancel), and handed back to the workspace on its own thread (Take). While
// it runs it touches nothing the workspace holds, so the shown list is never changed under a view.
class LogReading {
public:
    enum class Kind {
        Open,    // one log into a list that replaces the workspace's
        Add,     // one log into a list merged into the workspace's
        Append,  // what was appended to every followed log
        Reload,  // every log again from its start, into a list that replaces the workspace's
    };

    LogReading(Kind kind, std::vector<LoadedLog> logs, ReadHooks hooks, std::uint64_t generation);

    // Reads; errors are kept for Take to report, a cancelled reading keeps nothing.
    void Run();
    // Stops the reading promptly, waiting reads included; safe from any thread.
    void Cancel() { token_.Cancel(); }
    bool Cancelled() const { return token_.IsCancelled(); }

    Kind kind() const { return kind_; }
    // The error that ended the reading (FileOpenError names the log as the user gave it), or null.
    const std::exception_ptr& Failure() const { return failure_; }

    // For an Open: the filter to apply and the tree rows to build on the reading's thread, while the
    // new list is still its own.
    void BuildRowsFor(const DateFilter& filter) {
        rowsFilter_ = filter;
        buildRows_ = true;
    }

    // What the workspace takes in. A reading is taken in once.
    std::vector<LoadedLog>& Logs() { return logs_; }
    std::unique_ptr<TAlSiteList>& List() { return fresh_; }
    std::vector<AppendedLines>& Appended() { return appended_; }
    const std::vector<ContinueStatus>& Statuses() const { return statuses_; }
    std::vector<FaultyLine>& Faulty() { return faulty_; }
    std::vector<TreeRow>& Rows() { return rows_; }
    bool RowsBuilt() const { return rowsBuilt_; }
    bool Complete() const { return complete_; }
    bool WasEmpty() const { return empty_; }
    bool Shrank() const { return shrank_; }
    int FailedLog() const { return failedLog_; }
    std::uint64_t Generation() const { return generation_; }

private:
    // The settings a log is read with: its locale, this reading's hooks and token.
    ReadSettings SettingsFor(const LoadedLog& log, bool collectFaulty);
    void ReadOne();
    void ReadAppended();
    void ReadAgain();

    Kind kind_;
    std::vector<LoadedLog> logs_;
    ReadHooks hooks_;
    std::uint64_t generation_;
    CancelToken token_;

    std::unique_ptr<TAlSiteList> fresh_;
    std::vector<AppendedLines> appended_;
    std::vector<ContinueStatus> statuses_;
    std::vector<FaultyLine> faulty_;
    std::exception_ptr failure_;
    bool complete_ = true;  // false when a failure ended the reading midway
    bool empty_ = false;    // the log was an empty file
    bool shrank_ = false;   // the log got shorter while it was read
    int failedLog_ = -1;    // a Reload: the log that could not be read
    DateFilter rowsFilter_;
    bool buildRows_ = false;
    bool rowsBuilt_ = false;
    std::vector<TreeRow> rows_;
};

}  // namespace kelvane
