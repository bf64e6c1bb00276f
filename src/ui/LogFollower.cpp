/*
 * Keeps the loaded logs up to date by reading, in rounds, what changed on disk. A report of the
 * watcher or a change found by the poll starts a short settle timer; when it fires, a round is
 * begun in the workspace, run on the job runner and handed back to Finished, which takes it in and
 * shows it. At most one round runs at a time. A generation number, raised by a load or by
 * switching off, marks a running round as out of date, so that its lines are not taken in.
 */
#include "LogFollower.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTime>
#include <algorithm>

#include "AppSettings.h"
#include "FaultyLinesWindow.h"
#include "JobRunner.h"
#include "platform/Exception.h"

namespace kelvane {

namespace {

// How long a change is left to settle before the appended lines are read, and how often the files are
// looked at besides what the watcher reports (it misses changes on network shares).
constexpr int kSettleMs = 200;
constexpr int kPollMs = 1000;

}  // namespace

LogFollower::LogFollower(QSettings& settings, LogWorkspace& workspace, JobRunner& runner, Show show,
                         QWidget& window)
    : QObject(&window), settings_(settings), workspace_(workspace), runner_(runner), show_(std::move(show)) {
    setObjectName(QStringLiteral("LogFollower"));
    // Only a stored "0" turns following off; a missing or other value counts as on.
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
    if (round_) round_->Cancel();
}

void LogFollower::LogsChanged(bool replaced) {
    ++generation_;  // a round started before the load went on the old list
    if (replaced) updated_.clear();
    // Rebuilt in the order of the logs with the files' state now, so that the poll reports only
    // what changes after this.
    seen_.clear();
    for (const LoadedLog& log : workspace_.Logs()) {
        Seen seen;
        seen.path = QFile::decodeName(QByteArray::fromStdString(log.path));
        const QFileInfo info(seen.path);
        seen.isFile = info.isFile();
        seen.size = info.size();
        seen.time = info.lastModified().toMSecsSinceEpoch();
        seen_.push_back(std::move(seen));
    }
    Watch();
    ShowStatus();
    // What was appended while the file was read is picked up at once.
    if (enabled_ && !paused_) settle_.start(kSettleMs);
}

void LogFollower::SetPaused(bool paused) {
    paused_ = paused;
    // Like every command, these wait for the load.
    followAction_->setEnabled(!paused);
    faultyAction_->setEnabled(!paused);
    if (paused) {
        // What a round reads during the load is not taken in: the logs are looked at again after it.
        pending_ = pending_ || round_ != nullptr;
        return;
    }
    if (enabled_ && (pending_ || workspace_.ReloadWanted())) settle_.start(kSettleMs);
}

void LogFollower::SetEnabled(bool enabled) {
    // Called by code, this toggles the action, whose signal calls SetEnabled again; the inner call
    // does the work, and the outer one then finds enabled_ already equal and returns.
    if (followAction_->isChecked() != enabled) followAction_->setChecked(enabled);
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    settings_.setValue(QLatin1String(settings::kFollowLogs),
                       enabled ? QStringLiteral("1") : QStringLiteral("0"));
    if (enabled) {
        poll_.start(kPollMs);
        settle_.start(kSettleMs);
    } else {
        // A round already running is not stopped, but Finished will find its generation old and
        // leave its lines out.
        ++generation_;
        settle_.stop();
        poll_.stop();
    }
    ShowStatus();
}

void LogFollower::CheckNow() {
    // A timer left waiting would only ask for a second round. StartRound still does nothing while
    // following is off or paused.
    settle_.stop();
    StartRound();
}

void LogFollower::Changed() {
    // A running timer is not restarted, so a log written without pause cannot put the round off
    // for ever: changes at 0, 150 and 190 ms are read at about 200 ms.
    if (!enabled_ || settle_.isActive()) return;
    settle_.start(kSettleMs);
}

void LogFollower::Poll() {
    bool changed = false;
    for (Seen& seen : seen_) {
        const QFileInfo info(seen.path);
        const bool isFile = info.isFile();
        const qint64 size = info.size();
        const qint64 time = info.lastModified().toMSecsSinceEpoch();
        // No early exit here: the state of every file must be stored, or the next poll would
        // report the same change again.
        if (isFile != seen.isFile || size != seen.size || time != seen.time) changed = true;
        seen.isFile = isFile;
        seen.size = size;
        seen.time = time;
    }
    // The watcher drops a path once its file is removed or renamed, so fewer watched paths than
    // logs means trying them all again.
    if (watcher_.files().size() < static_cast<qsizetype>(seen_.size())) Watch();  // a file came back
    if (changed || workspace_.ReloadWanted()) Changed();
}

void LogFollower::Watch() {
    // The list starts over from seen_. Qt warns when removePaths gets an empty list, hence the
    // test.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    for (const Seen& seen : seen_) {
        if (QFileInfo(seen.path).isFile()) watcher_.addPath(seen.path);
    }
}

void LogFollower::StartRound() {
    if (!enabled_ || paused_) return;
    // One round at a time: Finished starts the settle timer again when pending_ is set.
    if (round_) {
        pending_ = true;
        return;
    }
    pending_ = false;
    // A log that changed under the reader has every log read again; otherwise only what was appended.
    std::shared_ptr<LogReading> round =
        workspace_.ReloadWanted() ? workspace_.BeginReload() : workspace_.BeginContinue();
    if (!round) return;
    round_ = round;
    // Fixed at the start and compared in Finished: a round started at 3 is left out if an Open has
    // since made it 4.
    const int generation = generation_;
    runner_.Start([round] { round->Run(); }, [this, round, generation] { Finished(round, generation); },
                  [round] { round->Cancel(); });
}

void LogFollower::Finished(const std::shared_ptr<LogReading>& round, int generation) {
    if (round != round_) return;
    // Reset before show_ and roundFinished, so that code they call can begin a new round.
    round_.reset();
    if (generation == generation_ && enabled_ && !paused_) {
        const WorkspaceChange change = workspace_.Take(*round);
        faulty_->Add(change.faulty);
        const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        if (change.readAgain) {
            updated_ = QStringLiteral("read again at %1").arg(now);
        } else if (change.listChanged) {
            updated_ = QStringLiteral("updated %1 (+%2 attempts)").arg(now).arg(change.newAttempts);
        }
        if (change.listChanged) show_(change);
        ShowStatus();
    } else if (generation == generation_) {
        pending_ = true;  // read while a load ran: read again once it is over
    }
    emit roundFinished();
    // Looks once more, after the settle time, when a change came during the round or the workspace
    // wants every log read again.
    if ((pending_ || workspace_.ReloadWanted()) && enabled_ && !paused_) settle_.start(kSettleMs);
}

// Builds one line, such as "Following 2 logs, updated 10:15:00 (+3 attempts); old.gz is not
// followed; 1 faulty line".
void LogFollower::ShowStatus() {
    const std::vector<LoadedLog>& logs = workspace_.Logs();
    if (!enabled_ || logs.empty()) {
        status_->clear();
        return;
    }
    // Only the logs that can be followed are counted; a compressed log or a stream is named apart.
    QStringList parts;
    const auto followed =
        std::count_if(logs.begin(), logs.end(), [](const LoadedLog& log) { return log.follow.followable; });
    if (followed > 0) {
        QString head = followed == 1 ? QStringLiteral("Following 1 log")
                                     : QStringLiteral("Following %1 logs").arg(followed);
        if (!updated_.isEmpty()) head += QStringLiteral(", ") + updated_;
        parts << head;
    }
    for (const LoadedLog& log : logs) {
        const QString path = QString::fromStdString(log.name);
        // At most one note for a log: a missing or unreadable file is told first, even where the
        // log is not followable.
        if (log.last == ContinueStatus::Missing) {
            parts << QStringLiteral("%1 is missing, what was loaded is kept").arg(QFileInfo(path).fileName());
        } else if (log.last == ContinueStatus::Unreadable) {
            parts << QString::fromStdString(FileOpenError::Text(log.name));
        } else if (!log.follow.followable) {
            parts << QStringLiteral("%1 is not followed").arg(QFileInfo(path).fileName());
        }
    }
    if (const int faulty = faulty_->Count(); faulty > 0)
        parts << (faulty == 1 ? QStringLiteral("1 faulty line")
                              : QStringLiteral("%1 faulty lines").arg(faulty));
    status_->setText(parts.join(QStringLiteral("; ")));
}

}  // namespace kelvane
