#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/AlSiteList.h"
#include "model/DateFilter.h"
#include "platform/Locale.h"
#include "workspace/LogReading.h"

namespace kelvane {

// What taking a reading in changed, for the views and the status bar.
struct WorkspaceChange {
    bool listChanged = false;        // the list's records changed: filter and rows again
    bool replaced = false;           // the list is a new one: nothing may point into the old one
    bool readAgain = false;          // every log was read again from its start
    bool reloadWanted = false;       // a followed log changed under the reader: read them all again
    std::size_t newAttempts = 0;     // attempts that appended lines started
    std::vector<FaultyLine> faulty;  // faulty lines read while following, answered OK
    // The list that was replaced, handed over so that views can let go of it before it goes.
    std::shared_ptr<TAlSiteList> previous;
    // An Open or Add: the log's name, and whether it was empty or got shorter while it was read.
    std::string name;
    bool empty = false;
    bool shrank = false;
};

// The loaded logs and everything that belongs to them: the files in order with their follow states,
// the locale log dates are read in, the site list and its filter. Open, Add, Continue and Reload go
// through here for the window and the command line alike. A reading runs on any thread and touches
// nothing here; taking it in (Take) happens on the thread that owns the workspace, the only one that
// changes the list.
class LogWorkspace {
public:
    // Log dates are read in locale's order, or in order when one is chosen, two-digit years placed
    // around today's year.
    LogWorkspace(const Locale& locale, LogDateOrder order, TDateTime today);
    ~LogWorkspace();
    LogWorkspace(const LogWorkspace&) = delete;
    LogWorkspace& operator=(const LogWorkspace&) = delete;

    // How the logs opened or added from now on have their dates read; a loaded log keeps its own.
    void SetLogDates(const Locale& locale, LogDateOrder order, TDateTime today);
    const Locale& LogDates() const { return logDates_; }

    // The site list, null before the first load.
    const TAlSiteList* Sites() const { return sites_.get(); }
    // The loaded logs, in the order they were opened and added.
    const std::vector<LoadedLog>& Logs() const { return logs_; }
    // True when a followed log must be read again from its start.
    bool ReloadWanted() const { return reloadWanted_; }

    // Gives every site its window of the filter.
    void ApplyFilter(const DateFilter& filter);
    // Drops the list and every log.
    void Clear();

    // Readings, run elsewhere and taken in here. Open replaces the list; Add merges into it (or
    // opens, when there is none); Continue reads what was appended to the followed logs (null when
    // none is followed); Reload reads every log again (null when none is loaded).
    std::unique_ptr<LogReading> BeginOpen(const std::string& path, const std::string& name, ReadHooks hooks);
    std::unique_ptr<LogReading> BeginAdd(const std::string& path, const std::string& name, ReadHooks hooks);
    std::unique_ptr<LogReading> BeginContinue() const;
    std::unique_ptr<LogReading> BeginReload() const;
    // Takes a finished reading in. A cancelled one changes nothing, nor does an Append or a Reload
    // begun before the logs changed since (an Open or an Add is taken in whatever came between:
    // the window starts no other command while one loads). A failure of the reading is in
    // reading.Failure(): an Open or a Reload that failed changes nothing; an Add that failed midway
    // keeps what it read.
    WorkspaceChange Take(LogReading& reading);

    // The same at once on this thread, for the command line and tests; a failure is thrown.
    WorkspaceChange Open(const std::string& path, const std::string& name, ReadHooks hooks = {});
    WorkspaceChange Add(const std::string& path, const std::string& name, ReadHooks hooks = {});
    // Continues the followed logs, and reads them all again when one of them asks for it.
    WorkspaceChange Continue();
    WorkspaceChange Reload();

private:
    std::unique_ptr<LogReading> BeginLoad(LogReading::Kind kind, const std::string& path,
                                          const std::string& name, ReadHooks hooks);
    WorkspaceChange TakeLoad(LogReading& reading);
    WorkspaceChange TakeAppendedLines(LogReading& reading);
    WorkspaceChange TakeReload(LogReading& reading);
    // Runs a reading here and takes it in; a failure is thrown.
    WorkspaceChange RunHere(std::unique_ptr<LogReading> reading);

    Locale logDates_;
    std::unique_ptr<TAlSiteList> sites_;
    std::vector<LoadedLog> logs_;
    std::uint64_t generation_ = 0;  // counts the changes of logs_ that make a running reading stale
    bool reloadWanted_ = false;
};

}  // namespace kelvane
