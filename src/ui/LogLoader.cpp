#include "LogLoader.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "AppSettings.h"
#include "LogPath.h"
#include "QtLocale.h"
#include "UiText.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "platform/CancelToken.h"
#include "platform/Exception.h"
#include "platform/LoadCancelled.h"

namespace kelvane {

namespace {

// Runs call on the window's thread and waits for it: the worker's way to the user.
template <class Call>
void OnWindowThread(Call&& call) {
    QMetaObject::invokeMethod(qApp, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

// The parser's "Error opening file" names the path as the user chose it.
std::exception_ptr WithPath(std::exception_ptr failure, const QString& path) {
    try {
        std::rethrow_exception(failure);
    } catch (const FileOpenError&) {
        return std::make_exception_ptr(FileOpenError("Error opening file: " + path.toStdString()));
    } catch (...) {
        return failure;
    }
}

}  // namespace

// One load, shared by the window's thread and the worker. A cancelled load is left to the worker: the
// token stops the parser promptly, even in a read that waits, and the worker drops what it read.
struct LogLoader::Job {
    std::string file;
    Locale locale;
    TAlSiteList* mergeInto = nullptr;
    FilterStep filter;
    QPointer<LogLoader> loader;  // used on the window's thread only

    std::mutex mutex;
    bool cancelled = false;   // guarded by mutex: the window no longer waits for this load
    bool committing = false;  // guarded by mutex: the shown list is being changed; too late to cancel
    CancelToken token;

    FaultyLinePrompt::Tally faults;  // the answers to the file's faulty lines
    LoadResult result;               // the worker's, until it reports the load finished
    bool finished = false;
    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
};

LogLoader::LogLoader(const Locale& locale, QSettings& settings, QWidget& window)
    : QObject(&window), locale_(locale), settings_(settings), window_(window) {
    setObjectName(QStringLiteral("LogLoader"));
}

LogLoader::~LogLoader() { Cancel(); }

bool LogLoader::Cancel() {
    if (!job_) return false;
    {
        std::lock_guard lock(job_->mutex);
        if (job_->committing) return false;
        job_->cancelled = true;
    }
    job_->token.Cancel();
    if (loop_) loop_->quit();
    return true;
}

LoadResult LogLoader::Run(const QString& path, TAlSiteList* mergeInto, FilterStep filter, Present present) {
    if (job_) throw Exception("A log is being read already");
    const QFileInfo before(path);
    auto job = std::make_shared<Job>();
    job->file = PathBytes(path);
    job->locale = locale_.ForLogDates(ReadLogDateOrder(settings_), Today());
    job->mergeInto = mergeInto;
    job->filter = std::move(filter);
    job->loader = this;

    QProgressDialog progress(QStringLiteral("Reading %1...").arg(before.fileName()), QStringLiteral("Cancel"),
                             0, 1000, &window_);
    progress.setObjectName(QStringLiteral("LoadProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto cancel = [this, &progress] {
        if (!Cancel()) progress.show();  // too late to stop: the box stays until the end
    };
    connect(&progress, &QProgressDialog::canceled, this, cancel);
    connect(&progress, &QDialog::rejected, this, cancel);
    progress_ = &progress;

    QEventLoop loop;
    loop_ = &loop;
    job_ = job;
    emit loadingChanged(true);
    std::thread([job] { Work(job); }).detach();
    if (!job->finished && !job->token.IsCancelled()) loop.exec();
    loop_ = nullptr;

    LoadResult result;
    {
        std::lock_guard lock(job->mutex);
        result.cancelled = job->cancelled;
        job->committing = true;  // from here on the window shows the result: too late to cancel
    }
    if (!result.cancelled) {
        result = std::move(job->result);
        if (result.failure) result.failure = WithPath(result.failure, path);
        const QFileInfo after(path);
        if (before.isFile() && after.size() < before.size()) result.shrank = true;
        result.askingStopped = job->faults.AskingStopped();
        result.passedOver = job->faults.PassedOver();
        // The box stays up, and painted, while the window takes in the rows.
        ShowTakingIn(false);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        present(result);
    }
    progress_ = nullptr;
    job_.reset();
    job->loader = nullptr;
    emit loadingChanged(false);
    return result;
}

void LogLoader::Report(const std::shared_ptr<Job>& job) {
    QMetaObject::invokeMethod(
        qApp,
        [job] {
            if (job->loader) job->loader->Finished(job);
        },
        Qt::QueuedConnection);
}

std::unique_ptr<TBrelLogParser> LogLoader::MakeParser(const std::shared_ptr<Job>& job) {
    // Prompts are asked on the window's thread while the worker waits, so they come in line order;
    // once the user chose not to be asked again, the worker answers them itself.
    auto parser = std::make_unique<TBrelLogParser>(
        job->locale, [job](const std::string& caption, const std::string& text) {
            if (job->token.IsCancelled()) return false;
            if (job->faults.PassOverUnasked()) return true;
            auto answer = FaultyLinePrompt::Answer::Stop;
            OnWindowThread([&] {
                if (!job->token.IsCancelled() && job->loader)
                    answer = job->loader->AskPrompt(ShowText(caption), ShowText(text));
            });
            return job->faults.Note(answer);
        });
    parser->SetCancel(&job->token);
    parser->SetProgress([job](std::uint64_t done, std::uint64_t total) {
        if (job->token.IsCancelled()) return;
        OnWindowThread([&] {
            if (!job->token.IsCancelled() && job->loader)
                job->loader->ShowProgress(static_cast<qint64>(done), static_cast<qint64>(total));
        });
        job->lastDone = done;
        job->lastTotal = total;
    });
    return parser;
}

void LogLoader::Work(const std::shared_ptr<Job>& job) {
    auto fresh = std::make_unique<TAlSiteList>();
    const auto report = [job] { Report(job); };
    const std::unique_ptr<TBrelLogParser> parser = MakeParser(job);
    bool complete = true;
    try {
        parser->ParseFile(job->file, *fresh, job->result.follow);
    } catch (const LoadCancelled&) {
        return;
    } catch (const FileOpenError&) {
        job->result.failure = std::current_exception();
        report();
        return;
    } catch (...) {
        // Failed part way: a merge keeps what was read, a replacement shows nothing of it.
        job->result.failure = std::current_exception();
        complete = false;
        if (!job->mergeInto) {
            report();
            return;
        }
    }
    job->result.shrank = job->lastTotal > 0 && job->lastDone < job->lastTotal;
    {
        std::lock_guard lock(job->mutex);
        if (job->cancelled) return;
        job->committing = job->mergeInto != nullptr;
    }
    const bool cancellable = !job->mergeInto;
    QMetaObject::invokeMethod(
        qApp,
        [job, cancellable] {
            if (job->loader) job->loader->ShowTakingIn(cancellable);
        },
        Qt::QueuedConnection);
    try {
        TAlSiteList& shown = job->mergeInto ? *job->mergeInto : *fresh;
        if (job->mergeInto) {
            shown.Absorb(*fresh);
            shown.UpdateSummaries();
            TBrelLogParser::AnchorFollowState(job->result.follow, shown);
        }
        job->filter(shown, complete);
        job->result.rows = BuildTreeRows(shown);
        job->result.rebuilt = true;
        if (!job->mergeInto) job->result.replacement = std::move(fresh);
    } catch (...) {
        if (!job->result.failure) job->result.failure = std::current_exception();
    }
    report();
}

void LogLoader::ShowProgress(qint64 done, qint64 total) {
    if (progress_) {
        if (total > 0) {
            progress_->setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
        } else {
            progress_->setRange(0, 0);  // a stream: its length is not known
        }
    }
    emit progressed(done, total);
}

void LogLoader::ShowTakingIn(bool cancellable) {
    if (!progress_) return;
    progress_->setLabelText(QStringLiteral("Building the tree..."));
    progress_->setRange(0, 0);
    if (auto* button = progress_->findChild<QPushButton*>()) button->setEnabled(cancellable);
}

FaultyLinePrompt::Answer LogLoader::AskPrompt(const QString& caption, const QString& text) {
    // The progress box shows itself once its delay is over, prompt or not: shown later it would come
    // above the prompt and take the input the prompt waits for, so it is shown first, beneath it.
    if (progress_ && !progress_->isVisible()) progress_->show();
    return FaultyLinePrompt::Ask(window_, caption, text);
}

void LogLoader::Finished(const std::shared_ptr<Job>& job) {
    if (job != job_) return;
    job->finished = true;
    if (loop_) loop_->quit();
}

}  // namespace kelvane
