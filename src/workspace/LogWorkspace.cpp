/*
 * Keeps the list of sites on show and the logs it came from, and changes them only from finished
 * readings. A Begin method packs copies of the logs into a LogReading, which can run elsewhere,
 * and Take then brings its result in and tells the caller what changed. generation_ counts loads
 * taken in and clearings, so that an append or reload begun on an earlier set of logs is dropped.
 * RunHere does the whole sequence on the calling thread for Open, Add, Continue and Reload.
 */
#include "workspace/LogWorkspace.h"

#include "log/LogContinuation.h"
#include "platform/FileReader.h"

namespace kelvane {

LogWorkspace::LogWorkspace(const Locale& locale, LogDateOrder order, TDateTime today) {
    SetLogDates(locale, order, today);
}

LogWorkspace::~LogWorkspace() = default;

// Affects only loads begun later: BeginLoad copies the locale into the log, and a reload reads
// with that copy.
void LogWorkspace::SetLogDates(const Locale& locale, LogDateOrder order, TDateTime today) {
    logDates_ = locale.ForLogDates(order, today);
}

void LogWorkspace::ApplyFilter(const DateFilter& filter) {
    if (sites_) sites_->SetFilter(filter);
}

void LogWorkspace::Clear() {
    // An append or reload still running now no longer matches, so Take ignores its result.
    ++generation_;
    sites_.reset();
    logs_.clear();
    reloadWanted_ = false;
}

std::unique_ptr<LogReading> LogWorkspace::BeginLoad(LogReading::Kind kind, const std::string& path,
                                                    const std::string& name, ReadHooks hooks) {
    LoadedLog log;
    log.path = path;
    log.name = name;
    log.logDates = logDates_;
    std::vector<LoadedLog> logs;
    logs.push_back(std::move(log));
    return std::make_unique<LogReading>(kind, std::move(logs), std::move(hooks), generation_);
}

std::unique_ptr<LogReading> LogWorkspace::BeginOpen(const std::string& path, const std::string& name,
                                                    ReadHooks hooks) {
    return BeginLoad(LogReading::Kind::Open, path, name, std::move(hooks));
}

std::unique_ptr<LogReading> LogWorkspace::BeginAdd(const std::string& path, const std::string& name,
                                                   ReadHooks hooks) {
    // With no list yet, an Add opens.
    return BeginLoad(sites_ ? LogReading::Kind::Add : LogReading::Kind::Open, path, name, std::move(hooks));
}

std::unique_ptr<LogReading> LogWorkspace::BeginContinue() const {
    if (!sites_) return nullptr;
    bool followed = false;
    // One followable log is enough, but the reading gets all of them, so that its results line up
    // with logs_ by index.
    for (const LoadedLog& log : logs_) followed = followed || log.follow.followable;
    if (!followed) return nullptr;
    return std::make_unique<LogReading>(LogReading::Kind::Append, logs_, ReadHooks{}, generation_);
}

std::unique_ptr<LogReading> LogWorkspace::BeginReload() const {
    if (!sites_ || logs_.empty()) return nullptr;
    return std::make_unique<LogReading>(LogReading::Kind::Reload, logs_, ReadHooks{}, generation_);
}

WorkspaceChange LogWorkspace::Take(LogReading& reading) {
    if (reading.Cancelled()) return {};
    switch (reading.kind()) {
        case LogReading::Kind::Open:
        case LogReading::Kind::Add:
            return TakeLoad(reading);
        case LogReading::Kind::Append:
            // Equal generations mean logs_ still holds the same logs in the same order, which the
            // matching by index relies on. Opens and adds skip this test, as they bring their own
            // log.
            return reading.Generation() == generation_ ? TakeAppendedLines(reading) : WorkspaceChange{};
        case LogReading::Kind::Reload:
            return reading.Generation() == generation_ ? TakeReload(reading) : WorkspaceChange{};
    }
    return {};
}

WorkspaceChange LogWorkspace::TakeLoad(LogReading& reading) {
    WorkspaceChange change;
    LoadedLog& log = reading.Logs().front();
    change.name = log.name;
    change.empty = reading.WasEmpty();
    change.shrank = reading.Shrank();
    std::unique_ptr<TAlSiteList>& read = reading.List();
    if (!read) return change;  // nothing to show: the list stays as it was
    ++generation_;
    change.listChanged = true;
    // An Add begun while a list was shown ends up here if Clear ran in the meantime; it then
    // opens.
    if (reading.kind() == LogReading::Kind::Open || !sites_) {
        // The old list goes to the caller instead of being destroyed here, so the caller decides
        // how long it lives.
        change.previous = std::move(sites_);
        sites_ = std::move(read);
        logs_.clear();
        reloadWanted_ = false;
        change.replaced = true;
    } else {
        // Anchors log.follow in the merged list, so it has to run before the log is moved into
        // logs_.
        MergeLog(*sites_, *read, log.follow);
        read.reset();
    }
    // A log whose reading failed is kept in the list as far as it was read, and not followed.
    if (!reading.Failure()) logs_.push_back(std::move(log));
    return change;
}

WorkspaceChange LogWorkspace::TakeAppendedLines(LogReading& reading) {
    WorkspaceChange change;
    change.faulty = std::move(reading.Faulty());
    for (std::size_t i = 0; i < logs_.size(); ++i) {
        LoadedLog& log = logs_[i];
        ContinueStatus status = reading.Statuses()[i];
        if (status == ContinueStatus::Appended) {
            // Taking the lines in can itself end with another status, such as Reload, so the
            // status is tested again before anything counts as changed.
            status = LogContinuation::TakeInto(reading.Appended()[i], *sites_, log.follow);
            if (status == ContinueStatus::Appended) {
                change.listChanged = true;
                change.newAttempts += reading.Appended()[i].newAttempts;
            }
        }
        // Stays set over later calls until a reload succeeds, another log is opened or the
        // workspace is cleared.
        if (status == ContinueStatus::Reload) reloadWanted_ = true;
        log.last = status;
    }
    change.reloadWanted = reloadWanted_;
    return change;
}

WorkspaceChange LogWorkspace::TakeReload(LogReading& reading) {
    WorkspaceChange change;
    change.faulty = std::move(reading.Faulty());
    if (!reading.List()) {
        // A log could not be read again: what is shown stays, and it is tried again later.
        if (reading.FailedLog() >= 0) {
            LoadedLog& log = logs_[static_cast<std::size_t>(reading.FailedLog())];
            std::uint64_t size = 0;
            // Missing when the path no longer gives a regular file's size, Unreadable when the
            // file is there but reading it failed.
            log.last = FileReader::RegularFileSize(log.path, size) ? ContinueStatus::Unreadable
                                                                   : ContinueStatus::Missing;
        }
        change.reloadWanted = reloadWanted_;
        return change;
    }
    // Taken before sites_ is moved away, because the newly read list does not carry the filter the
    // user has set.
    const DateFilter filter = sites_ ? sites_->Filter() : DateFilter{};
    change.previous = std::move(sites_);
    sites_ = std::move(reading.List());
    sites_->SetFilter(filter);
    for (std::size_t i = 0; i < logs_.size(); ++i) {
        // Follow states point into the list they were read with, so they must change together with
        // it; path, name and locale stay.
        logs_[i].follow = std::move(reading.Logs()[i].follow);
        logs_[i].last = ContinueStatus::Appended;
    }
    reloadWanted_ = false;
    change.listChanged = change.replaced = change.readAgain = true;
    return change;
}

WorkspaceChange LogWorkspace::RunHere(std::unique_ptr<LogReading> reading) {
    if (!reading) return {};
    reading->Run();
    // Take comes before the rethrow, so what a failed Add did read is already in the list when the
    // caller gets the exception.
    WorkspaceChange change = Take(*reading);
    if (reading->Failure()) std::rethrow_exception(reading->Failure());
    return change;
}

WorkspaceChange LogWorkspace::Open(const std::string& path, const std::string& name, ReadHooks hooks) {
    return RunHere(BeginOpen(path, name, std::move(hooks)));
}

WorkspaceChange LogWorkspace::Add(const std::string& path, const std::string& name, ReadHooks hooks) {
    return RunHere(BeginAdd(path, name, std::move(hooks)));
}

WorkspaceChange LogWorkspace::Continue() {
    WorkspaceChange change = RunHere(BeginContinue());
    // Also true when an earlier reload failed, so each Continue tries again. The result is then
    // the reload's, with the attempts counted by the append and its faulty lines put in front.
    if (!reloadWanted_) return change;
    WorkspaceChange again = Reload();
    again.newAttempts = change.newAttempts;
    again.faulty.insert(again.faulty.begin(), change.faulty.begin(), change.faulty.end());
    return again;
}

WorkspaceChange LogWorkspace::Reload() { return RunHere(BeginReload()); }

}  // namespace kelvane
