#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "workspace/LogWorkspace.h"

class QAction;
class QLabel;
class QSettings;
class QWidget;

namespace kelvane {

class FaultyLinesWindow;
class JobRunner;

// Follows the workspace's logs as the poller writes them: watches every loaded file (a file system
// watcher and a one-second poll), reads what was appended once a change has settled, on the window's
// job runner, and takes it into the workspace on the window's thread. A file replaced under its path,
// got shorter or rewritten is read again from the start in the background, with the other loaded
// files, into a list that replaces the shown one. Faulty lines are answered OK and listed in the
// "Faulty lines" window; nothing here opens a modal box.
class LogFollower : public QObject {
    Q_OBJECT
public:
    // Shows what a round changed in the workspace, keeping the view.
    using Show = std::function<void(const WorkspaceChange& change)>;

    // The setting is read from settings; settings, the workspace and the runner outlive the follower;
    // window owns the Faulty lines window.
    LogFollower(QSettings& settings, LogWorkspace& workspace, JobRunner& runner, Show show, QWidget& window);
    ~LogFollower() override;

    // View > "Follow Logs" (checkable) and View > "Faulty Lines...".
    QAction* FollowAction() const { return followAction_; }
    QAction* FaultyLinesAction() const { return faultyAction_; }
    // The status bar's label that tells how following goes.
    QLabel* StatusLabel() const { return status_; }
    FaultyLinesWindow* FaultyLines() const { return faulty_; }

    // The workspace's logs changed (an Open or an Add): they are watched, and looked at soon.
    void LogsChanged(bool replaced);
    // While a command loads, nothing is read or shown.
    void SetPaused(bool paused);
    // Turns following on or off and stores the choice.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    // Looks at the files now instead of waiting for the watcher or the poll.
    void CheckNow();

signals:
    // A round of following ended (lines taken in, a list read again, or nothing new).
    void roundFinished();

private:
    // What the poll last saw of a loaded file.
    struct Seen {
        QString path;
        qint64 size = -1;
        qint64 time = 0;
        bool isFile = false;
    };

    void Changed();
    void Poll();
    void StartRound();
    void Finished(const std::shared_ptr<LogReading>& reading, int generation);
    void Watch();
    void ShowStatus();

    QSettings& settings_;
    LogWorkspace& workspace_;
    JobRunner& runner_;
    Show show_;
    std::vector<Seen> seen_;  // one per loaded log, in order
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QTimer poll_;
    std::shared_ptr<LogReading> round_;  // the round running on the runner, if any
    int generation_ = 0;                 // rounds of an older generation are dropped
    bool enabled_ = true;
    bool paused_ = false;
    bool pending_ = false;  // a change came while a round ran
    QString updated_;       // when the last appended lines were shown, and how many attempts
    QAction* followAction_ = nullptr;
    QAction* faultyAction_ = nullptr;
    QLabel* status_ = nullptr;
    FaultyLinesWindow* faulty_ = nullptr;
};

}  // namespace kelvane
