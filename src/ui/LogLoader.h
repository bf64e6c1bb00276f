#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "FaultyLinePrompt.h"
#include "log/LogFollowState.h"
#include "model/SiteTree.h"
#include "platform/Locale.h"

class QEventLoop;
class QProgressDialog;
class QSettings;
class QWidget;

namespace kelvane {

class TAlSiteList;
class TBrelLogParser;

// What a command's load hands back to the window once it is over.
struct LoadResult {
    bool cancelled = false;                    // stopped by the user: nothing was changed
    std::unique_ptr<TAlSiteList> replacement;  // the list to show instead (no list was merged into)
    bool rebuilt = false;                      // rows hold the tree of the list to show
    std::vector<TreeRow> rows;                 // the tree rows of the list to show
    std::exception_ptr failure;                // raised by the reading, to pass on once shown
    bool shrank = false;                       // the file got shorter while it was read
    bool askingStopped = false;                // the user chose not to be asked again about faulty lines
    std::int64_t passedOver = 0;               // faulty lines read past, asked or not
    LogFollowState follow;                     // where the reading stopped, for following the file
};

// Runs one command's load on a worker thread into a fresh site list, with a progress box that has a
// Cancel button. Faulty-line prompts are asked modally on the window's thread, in order, until the user
// chooses not to be asked again for the file. The window only receives progress and the finished result.
class LogLoader : public QObject {
    Q_OBJECT
public:
    // Applies the filter to a list once it is read; complete is false after a failure part way.
    using FilterStep = std::function<void(TAlSiteList& sites, bool complete)>;
    // Shows a load's result in the window, while the progress box is still up.
    using Present = std::function<void(LoadResult& result)>;

    // Prompts and the progress box belong to window, which outlives the loader, as do the settings,
    // which say at each load's start how log dates are read (locale's otherwise).
    LogLoader(const Locale& locale, QSettings& settings, QWidget& window);
    ~LogLoader() override;

    // Reads path; merges it into mergeInto when given, else makes a replacement list, then hands the
    // result to present unless cancelled. Returns when the load is over, processing events meanwhile;
    // a failure ("Error opening file: ..." and others) is in the result.
    LoadResult Run(const QString& path, TAlSiteList* mergeInto, FilterStep filter, Present present);
    // True while a load runs.
    bool IsLoading() const { return job_ != nullptr; }
    // Stops the running load unless it is already changing the shown list; true when it was stopped.
    bool Cancel();

signals:
    // A load started (true) or ended (false).
    void loadingChanged(bool loading);
    // The reading got this far: bytes read of the file's size (0 when unknown).
    void progressed(qint64 done, qint64 total);

private:
    struct Job;
    // The worker: reads into a fresh list, then shows it or merges it unless cancelled.
    static void Work(const std::shared_ptr<Job>& job);
    // A parser whose prompts and progress go to the window's thread and that stops on the job's token.
    static std::unique_ptr<TBrelLogParser> MakeParser(const std::shared_ptr<Job>& job);
    // Tells the window's thread that the job is over.
    static void Report(const std::shared_ptr<Job>& job);
    void ShowProgress(qint64 done, qint64 total);
    void ShowTakingIn(bool cancellable);
    FaultyLinePrompt::Answer AskPrompt(const QString& caption, const QString& text);
    void Finished(const std::shared_ptr<Job>& job);

    Locale locale_;
    QSettings& settings_;
    QWidget& window_;
    std::shared_ptr<Job> job_;
    QPointer<QProgressDialog> progress_;
    QEventLoop* loop_ = nullptr;
};

}  // namespace kelvane
