#include "workspace/LogReading.h"

#include "log/LogContinuation.h"
#include "log/LogFileReader.h"
#include "platform/Exception.h"
#include "platform/FileReader.h"
#include "platform/LoadCancelled.h"

namespace kelvane {

namespace {

// Reads a log into sites, leaving its follow state; a file that cannot be opened is named as the user
// gave it.
void ReadLog(const ReadSettings& settings, LoadedLog& log, TAlSiteList& sites, bool wholeFile) {
    try {
        LogFileReader(settings).Read(log.path, sites, &log.follow, wholeFile);
    } catch (const FileOpenError&) {
        throw FileOpenError(log.name);
    }
}

}  // namespace

void MergeLog(TAlSiteList& sites, TAlSiteList& read, LogFollowState& follow) {
    read.TakeInto(sites);
    sites.UpdateSummaries();
    LogContinuation::Anchor(follow, sites);
}

LogReading::LogReading(Kind kind, std::vector<LoadedLog> logs, ReadHooks hooks, std::uint64_t generation)
    : kind_(kind), logs_(std::move(logs)), hooks_(std::move(hooks)), generation_(generation) {}

ReadSettings LogReading::SettingsFor(const LoadedLog& log, bool collectFaulty) {
    ReadSettings settings;
    settings.locale = log.logDates;
    settings.cancel = &token_;
    if (collectFaulty) {
        settings.faultyLog = &faulty_;  // nobody is asked while the poller writes
    } else {
        settings.prompt = hooks_.prompt;
        settings.progress = hooks_.progress;
    }
    return settings;
}

void LogReading::Run() {
    try {
        switch (kind_) {
            case Kind::Open:
            case Kind::Add:
                ReadOne();
                break;
            case Kind::Append:
                ReadAppended();
                break;
            case Kind::Reload:
                ReadAgain();
                break;
        }
    } catch (const LoadCancelled&) {
        // What was read goes to waste.
        token_.Cancel();
        fresh_.reset();
        appended_.clear();
        rows_.clear();
    }
}

void LogReading::ReadOne() {
    LoadedLog& log = logs_.front();
    std::uint64_t before = 0;
    const bool regular = FileReader::RegularFileSize(log.path, before);
    empty_ = regular && before == 0;
    fresh_ = std::make_unique<TAlSiteList>();
    const ReadSettings settings = SettingsFor(log, false);
    try {
        ReadLog(settings, log, *fresh_, true);
    } catch (const LoadCancelled&) {
        throw;
    } catch (const FileOpenError&) {
        failure_ = std::current_exception();
        fresh_.reset();
        return;
    } catch (...) {
        // Failed midway: an Add keeps what was read, an Open shows nothing of it.
        failure_ = std::current_exception();
        complete_ = false;
        if (kind_ == Kind::Open) {
            fresh_.reset();
            return;
        }
    }
    std::uint64_t after = 0;
    shrank_ = regular && (!FileReader::RegularFileSize(log.path, after) || after < before);
    LoadCancelled::ThrowIfCancelled(&token_);
    if (buildRows_ && complete_) {
        fresh_->SetFilter(rowsFilter_);
        rows_ = BuildTreeRows(*fresh_);
        rowsBuilt_ = true;
    }
}

void LogReading::ReadAppended() {
    const std::size_t count = logs_.size();
    statuses_.assign(count, ContinueStatus::Unchanged);
    appended_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ReadSettings settings = SettingsFor(logs_[i], true);
        try {
            statuses_[i] = LogContinuation(settings).ReadAppended(logs_[i].follow, appended_[i]);
        } catch (const LoadCancelled&) {
            throw;
        } catch (const Exception&) {
            statuses_[i] = ContinueStatus::Unreadable;  // a read error: tried again later
        }
    }
}

void LogReading::ReadAgain() {
    // Every log again, in order, as Open and then Add read them.
    fresh_ = std::make_unique<TAlSiteList>();
    for (std::size_t i = 0; i < logs_.size(); ++i) {
        failedLog_ = static_cast<int>(i);
        LoadedLog& log = logs_[i];
        const ReadSettings settings = SettingsFor(log, true);
        // A stream cannot be read again from its start: the list stays as it is.
        std::uint64_t size = 0;
        if (!FileReader::RegularFileSize(log.path, size)) {
            failure_ = std::make_exception_ptr(FileOpenError(log.name));
            fresh_.reset();
            return;
        }
        try {
            if (i == 0) {
                ReadLog(settings, log, *fresh_, false);
            } else {
                TAlSiteList read;
                ReadLog(settings, log, read, false);
                MergeLog(*fresh_, read, log.follow);
            }
        } catch (const LoadCancelled&) {
            throw;
        } catch (...) {
            failure_ = std::current_exception();  // could not read a log again: the shown list stays
            fresh_.reset();
            return;
        }
    }
    failedLog_ = -1;
}

}  // namespace kelvane
