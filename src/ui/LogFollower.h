#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "log/LogFollowState.h"
#include "platform/Locale.h"

class QAction;
class QLabel;
class QSettings;
class QWidget;

namespace kelvane {

class FaultyLinesWindow;
class TAlSiteList;

// Follows the loaded logs as the poller writes them: watches every loaded file (a file system watcher
// and a one-second poll), reads what was appended once a change has settled, on a worker thread, and
// has the window take it in. A file replaced under its path or got shorter is read again from the
// start in the background, with the other loaded files, into a list that replaces the shown one. Faulty
// lines are answered OK and listed in the "Faulty lines" window; nothing here opens a modal box.
class LogFollower : public QObject {
    Q_OBJECT
public:
    // How the follower reaches the window's list and view.
    struct Hooks {
        std::function<TAlSiteList*()> sites;  // the shown list, null before the first load
        // Shows the list again keeping the view, after appended lines were taken in (null) or in place
        // of the shown list (a list read again from the start).
        std::function<void(std::unique_ptr<TAlSiteList> replacement)> show;
    };

    // The setting is read from settings, which outlives the follower; window owns the Faulty lines window.
    LogFollower(QSettings& settings, const Locale& locale, Hooks hooks, QWidget& window);
    ~LogFollower() override;

    // View > "Follow Logs" (checkable) and View > "Faulty Lines...".
    QAction* FollowAction() const { return followAction_; }
    QAction* FaultyLinesAction() const { return faultyAction_; }
    // The status bar's part that tells how following goes.
    QLabel* StatusLabel() const { return status_; }
    FaultyLinesWindow* FaultyLines() const { return faulty_; }

    // A command loaded a log: Open (merged false) starts over with it, Add follows it beside the others.
    void Loaded(const QString& path, const LogFollowState& state, bool merged);
    // The shown list was dropped (a replacing load failed): nothing is followed.
    void Forget();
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
    struct File {
        QString path;
        LogFollowState state;
        ContinueStatus last = ContinueStatus::Unchanged;
        qint64 seenSize = -1;
        qint64 seenTime = 0;
        bool seenFile = false;
    };
    struct Job;

    void Changed();
    void Poll();
    void StartRound();
    void Finished(const std::shared_ptr<Job>& job);
    void TakeIn(Job& job);
    void Watch();
    void ShowStatus();
    static void Work(const std::shared_ptr<Job>& job);

    QSettings& settings_;
    Locale locale_;
    Hooks hooks_;
    std::vector<File> files_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QTimer poll_;
    std::shared_ptr<Job> job_;  // the round running on the worker, if any
    int generation_ = 0;        // rounds of an older generation are dropped
    bool enabled_ = true;
    bool paused_ = false;
    bool pending_ = false;  // a change came while a round ran
    bool reloadWanted_ = false;
    QString updated_;  // when the last appended lines were shown, and how many attempts
    QAction* followAction_ = nullptr;
    QAction* faultyAction_ = nullptr;
    QLabel* status_ = nullptr;
    FaultyLinesWindow* faulty_ = nullptr;
};

}  // namespace kelvane
