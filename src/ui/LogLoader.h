#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "FaultyLinePrompt.h"
#include "workspace/LogReading.h"

class QEventLoop;
class QProgressDialog;
class QWidget;

namespace kelvane {

class JobRunner;

// How a command's load ended.
struct LoadOutcome {
    bool cancelled = false;               // stopped by the user: nothing was changed
    bool askingStopped = false;           // the user chose not to be asked again about faulty lines
    std::int64_t passedOver = 0;          // faulty lines read past, asked or not
    std::shared_ptr<LogReading> reading;  // the finished reading, already taken in
};

// Runs one command's reading (an Open or an Add of the workspace) on the window's job runner, with
// a progress box that has a Cancel button. Faulty-line prompts are asked modally on the window's
// thread, in line order, until the user chooses not to be asked again for the file. The window
// receives progress, and the finished reading to take in while the box is still up.
class LogLoader : public QObject {
    Q_OBJECT
public:
    // Makes the reading with the hooks the loader hands it (prompts and progress).
    using Begin = std::function<std::unique_ptr<LogReading>(ReadHooks hooks)>;
    // Takes the finished reading in, on the window's thread, while the progress box is still up.
    using Present = std::function<void(LogReading& reading)>;

    // The runner and window outlive the loader.
    LogLoader(JobRunner& runner, QWidget& window);
    ~LogLoader() override;

    // Reads path through the reading begin makes, then hands it to present unless cancelled.
    // Returns when the load is over, keeping the window responsive meanwhile; a failure is in the reading.
    LoadOutcome Run(const QString& path, const Begin& begin, const Present& present);
    bool IsLoading() const { return session_ != nullptr; }
    // Stops the running load unless it is already being taken in; true when it was stopped.
    bool Cancel();

signals:
    // A load started (true) or ended (false).
    void loadingChanged(bool loading);
    // The reading got this far: bytes read of the file's size (0 when unknown).
    void progressed(qint64 done, qint64 total);

private:
    struct Session;
    // The hooks of a reading: prompts and progress go to the window's thread through the runner.
    ReadHooks HooksFor(const std::shared_ptr<Session>& session);
    void ShowProgress(qint64 done, qint64 total);
    void ShowTakingIn();
    FaultyLinePrompt::Answer AskPrompt(const QString& caption, const QString& text);

    JobRunner& runner_;
    QWidget& window_;
    std::shared_ptr<Session> session_;
    QPointer<QProgressDialog> progress_;
};

}  // namespace kelvane
