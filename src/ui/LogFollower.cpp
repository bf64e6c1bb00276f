#include "LogFollower.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTime>
#include <atomic>
#include <thread>

#include "AppSettings.h"
#include "FaultyLinesWindow.h"
#include "LogPath.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "platform/CancelToken.h"
#include "platform/Exception.h"
#include "platform/LoadCancelled.h"

namespace kelvane {

namespace {

// How long a change is left to settle before the appended lines are read, and how often the files are
// looked at besides what the watcher reports (it misses changes on network shares).
constexpr int kSettleMs = 200;
constexpr int kPollMs = 1000;

}  // namespace

// One round of reading on a worker thread: what was appended to each file, or every file read again.
struct LogFollower::Job {
    Locale locale;
    int generation = 0;
    bool reload = false;
    std::vector<std::string> paths;
    std::vector<LogFollowState> states;  // read again: the new states
    std::vector<ContinueStatus> statuses;
    std::vector<AppendedLines> appended;
    std::vector<FaultyLine> faulty;
    std::unique_ptr<TAlSiteList> fresh;  // read again: the new list
    int failedFile = -1;                 // read again: the file that could not be read
    CancelToken token;
    QPointer<LogFollower> owner;  // used on the window's thread only
};

LogFollower::LogFollower(QSettings& settings, const Locale& locale, Hooks hooks, QWidget& window)
    : QObject(&window), settings_(settings), locale_(locale), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("LogFollower"));
    enabled_ = settings_.value(QLatin1String(settings::kFollowLogs), QStringLiteral("1")).toString() != "0";
    followAction_ = new QAction(QStringLiteral("&Follow Logs"), this);
    followAction_->setObjectName(QStringLiteral("FollowLogs"));
    followAction_->setToolTip(QStringLiteral("Show what the poller appends to the loaded logs"));
    followAction_->setCheckable(true);
    followAction_->setChecked(enabled_);
    connect(followAction_, &QAction::toggled, this, &LogFollower::SetEnabled);
    faulty_ = new FaultyLinesWindow(&window);
    faultyAction_ = new QAction(QStringLiteral("Faulty &Lines..."), this);
    faultyAction_->setObjectName(QStringLiteral("ShowFaultyLines"));
    faultyAction_->setToolTip(QStringLiteral("The faulty lines read while following the logs"));
    connect(faultyAction_, &QAction::triggered, this, [this] {
        faulty_->show();
        faulty_->raise();
    });
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("FollowStatus"));

    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &LogFollower::StartRound);
    connect(&poll_, &QTimer::timeout, this, &LogFollower::Poll);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LogFollower::Changed);
    if (enabled_) poll_.start(kPollMs);
}

LogFollower::~LogFollower() {
    if (job_) job_->token.Cancel();
}

void LogFollower::Loaded(const QString& path, const LogFollowState& state, bool merged) {
    ++generation_;  // a round started before the load went on the old list
    if (!merged) {
        files_.clear();
        updated_.clear();
        reloadWanted_ = false;
    }
    File file;
    file.path = path;
    file.state = state;
    const QFileInfo info(path);
    file.seenFile = info.isFile();
    file.seenSize = info.size();
    file.seenTime = info.lastModified().toMSecsSinceEpoch();
    files_.push_back(std::move(file));
    Watch();
    ShowStatus();
    // What was appended while the file was read is picked up at once.
    if (enabled_ && !paused_) settle_.start(kSettleMs);
}

void LogFollower::Forget() {
    ++generation_;
    files_.clear();
    updated_.clear();
    reloadWanted_ = false;
    Watch();
    ShowStatus();
}

void LogFollower::SetPaused(bool paused) {
    paused_ = paused;
    // Like every command, these wait for the load.
    followAction_->setEnabled(!paused);
    faultyAction_->setEnabled(!paused);
    if (paused) {
        ++generation_;  // what a round read before the load is not taken in during it
        return;
    }
    if (pending_ || reloadWanted_) settle_.start(kSettleMs);
}

void LogFollower::SetEnabled(bool enabled) {
    if (followAction_->isChecked() != enabled) followAction_->setChecked(enabled);
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    settings_.setValue(QLatin1String(settings::kFollowLogs),
                       enabled ? QStringLiteral("1") : QStringLiteral("0"));
    if (enabled) {
        poll_.start(kPollMs);
        settle_.start(kSettleMs);
    } else {
        ++generation_;
        settle_.stop();
        poll_.stop();
    }
    ShowStatus();
}

void LogFollower::CheckNow() {
    settle_.stop();
    StartRound();
}

void LogFollower::Changed() {
    if (!enabled_ || settle_.isActive()) return;
    settle_.start(kSettleMs);
}

void LogFollower::Poll() {
    bool changed = false;
    for (File& file : files_) {
        const QFileInfo info(file.path);
        const bool isFile = info.isFile();
        const qint64 size = info.size();
        const qint64 time = info.lastModified().toMSecsSinceEpoch();
        if (isFile != file.seenFile || size != file.seenSize || time != file.seenTime) changed = true;
        file.seenFile = isFile;
        file.seenSize = size;
        file.seenTime = time;
    }
    if (watcher_.files().size() < static_cast<qsizetype>(files_.size())) Watch();  // a file came back
    if (changed || reloadWanted_) Changed();
}

void LogFollower::Watch() {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    for (const File& file : files_) {
        if (QFileInfo(file.path).isFile()) watcher_.addPath(file.path);
    }
}

void LogFollower::StartRound() {
    if (!enabled_ || paused_ || files_.empty() || !hooks_.sites()) return;
    if (job_) {
        pending_ = true;
        return;
    }
    pending_ = false;
    auto job = std::make_shared<Job>();
    job->locale = locale_;
    job->generation = generation_;
    job->reload = reloadWanted_;
    job->owner = this;
    for (const File& file : files_) {
        job->paths.push_back(PathBytes(file.path));
        job->states.push_back(file.state);
    }
    job_ = job;
    std::thread([job] { Work(job); }).detach();
}

void LogFollower::Work(const std::shared_ptr<Job>& job) {
    TBrelLogParser parser(job->locale);
    parser.SetFaultyLineLog(&job->faulty);
    parser.SetCancel(&job->token);
    const std::size_t count = job->paths.size();
    job->statuses.assign(count, ContinueStatus::Unchanged);
    job->appended.resize(count);
    try {
        if (job->reload) {
            // Every loaded file again, in order, into a list of its own, as Open and Add read them.
            job->fresh = std::make_unique<TAlSiteList>();
            for (std::size_t i = 0; i < count; ++i) {
                job->failedFile = static_cast<int>(i);
                parser.ParseFile(job->paths[i], *job->fresh, job->states[i], false);
                job->statuses[i] = ContinueStatus::Appended;
            }
            job->failedFile = -1;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                try {
                    job->statuses[i] = parser.ReadAppended(job->states[i], job->appended[i]);
                } catch (const Exception&) {
                    job->statuses[i] = ContinueStatus::Unreadable;  // a read error: tried again later
                }
            }
        }
    } catch (const LoadCancelled&) {
        return;
    } catch (const std::exception&) {
        job->fresh.reset();  // could not read a file again: the shown list stays
    }
    QMetaObject::invokeMethod(
        qApp,
        [job] {
            if (job->owner) job->owner->Finished(job);
        },
        Qt::QueuedConnection);
}

void LogFollower::Finished(const std::shared_ptr<Job>& job) {
    if (job != job_) return;
    job_.reset();
    if (job->generation == generation_ && enabled_ && !paused_ && hooks_.sites()) TakeIn(*job);
    emit roundFinished();
    if ((pending_ || reloadWanted_) && enabled_ && !paused_) settle_.start(kSettleMs);
}

void LogFollower::TakeIn(Job& job) {
    faulty_->Add(job.faulty);
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (job.reload) {
        if (!job.fresh) {
            // A file could not be read again: what is shown stays; it is tried again on the next change.
            if (job.failedFile >= 0) {
                File& file = files_[static_cast<std::size_t>(job.failedFile)];
                file.last =
                    QFileInfo::exists(file.path) ? ContinueStatus::Unreadable : ContinueStatus::Missing;
            }
            ShowStatus();
            return;
        }
        reloadWanted_ = false;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            files_[i].state = job.states[i];
            files_[i].last = ContinueStatus::Appended;
        }
        hooks_.show(std::move(job.fresh));
        updated_ = QStringLiteral("read again at %1").arg(now);
        ShowStatus();
        return;
    }
    TAlSiteList* sites = hooks_.sites();
    std::size_t attempts = 0;
    bool appended = false;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& file = files_[i];
        ContinueStatus status = job.statuses[i];
        if (status == ContinueStatus::Appended) {
            status = TBrelLogParser::TakeAppended(job.appended[i], *sites, file.state);
            if (status == ContinueStatus::Appended) {
                appended = true;
                attempts += job.appended[i].newAttempts;
            }
        }
        if (status == ContinueStatus::Reload) reloadWanted_ = true;
        file.last = status;
    }
    if (appended) {
        hooks_.show(nullptr);
        updated_ = QStringLiteral("updated %1 (+%2 attempts)").arg(now).arg(attempts);
    }
    ShowStatus();
}

void LogFollower::ShowStatus() {
    if (!enabled_ || files_.empty()) {
        status_->clear();
        return;
    }
    const auto count = static_cast<int>(files_.size());
    QString text =
        count == 1 ? QStringLiteral("Following 1 log") : QStringLiteral("Following %1 logs").arg(count);
    if (!updated_.isEmpty()) text += QStringLiteral(", ") + updated_;
    for (const File& file : files_) {
        if (file.last == ContinueStatus::Missing) {
            text += QStringLiteral("; %1 is missing, what was loaded is kept")
                        .arg(QFileInfo(file.path).fileName());
        } else if (file.last == ContinueStatus::Unreadable) {
            text += QStringLiteral("; Error opening file: %1").arg(file.path);
        } else if (!file.state.followable) {
            text += QStringLiteral("; %1 is not followed").arg(QFileInfo(file.path).fileName());
        }
    }
    if (const int faulty = faulty_->Count(); faulty > 0)
        text +=
            faulty == 1 ? QStringLiteral("; 1 faulty line") : QStringLiteral("; %1 faulty lines").arg(faulty);
    status_->setText(text);
}

}  // namespace kelvane
