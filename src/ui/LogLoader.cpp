#include "LogLoader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <atomic>

#include "DecodedText.h"
#include "JobRunner.h"
#include "platform/Exception.h"

namespace kelvane {

// One load, shared by the window's thread and the reading's.
struct LogLoader::Session {
    std::shared_ptr<LogReading> reading;
    QPointer<LogLoader> loader;  // used on the window's thread only
    std::atomic<bool> cancelled{false};
    bool finished = false;  // the reading ended: it is taken in, too late to cancel
    QEventLoop* loop = nullptr;
    FaultyLinePrompt::Tally faults;  // the answers to the file's faulty lines
};

LogLoader::LogLoader(JobRunner& runner, QWidget& window)
    : QObject(&window), runner_(runner), window_(window) {
    setObjectName(QStringLiteral("LogLoader"));
}

LogLoader::~LogLoader() { Cancel(); }

bool LogLoader::Cancel() {
    if (!session_ || session_->finished) return false;
    session_->cancelled = true;
    if (session_->reading) session_->reading->Cancel();
    if (session_->loop) session_->loop->quit();
    return true;
}

ReadHooks LogLoader::HooksFor(const std::shared_ptr<Session>& session) {
    JobRunner* runner = &runner_;
    ReadHooks hooks;
    // Prompts are asked on the window's thread while the reading waits, so they come in line order;
    // once the user chose not to be asked again, the reading answers them itself.
    hooks.prompt = [session, runner](const std::string& caption, const std::string& text) {
        if (session->cancelled) return false;
        if (session->faults.PassOverUnasked()) return true;
        auto answer = FaultyLinePrompt::Answer::Stop;
        runner->CallOnWindow([&] {
            if (!session->cancelled && session->loader)
                answer = session->loader->AskPrompt(DecodedText(caption), DecodedText(text));
        });
        return session->faults.Note(answer);
    };
    hooks.progress = [session, runner](std::uint64_t done, std::uint64_t total) {
        if (session->cancelled) return;
        runner->CallOnWindow([&] {
            if (!session->cancelled && session->loader)
                session->loader->ShowProgress(static_cast<qint64>(done), static_cast<qint64>(total));
        });
    };
    return hooks;
}

LoadOutcome LogLoader::Run(const QString& path, const Begin& begin, const Present& present) {
    if (session_) throw Exception("A log is being read already");
    auto session = std::make_shared<Session>();
    session->loader = this;
    session->reading = begin(HooksFor(session));

    QProgressDialog progress(QStringLiteral("Reading %1...").arg(QFileInfo(path).fileName()),
                             QStringLiteral("Cancel"), 0, 1000, &window_);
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
    session->loop = &loop;
    session_ = session;
    emit loadingChanged(true);
    const std::shared_ptr<LogReading> reading = session->reading;
    runner_.Start([reading] { reading->Run(); },
                  [session] {
                      session->finished = true;
                      if (session->loop) session->loop->quit();
                  },
                  [reading] { reading->Cancel(); });
    if (!session->finished && !session->cancelled) loop.exec();
    session->loop = nullptr;

    LoadOutcome outcome;
    outcome.cancelled = session->cancelled || reading->Cancelled();
    if (!outcome.cancelled) {
        session->finished = true;  // from here on the window shows the result: too late to cancel
        outcome.askingStopped = session->faults.AskingStopped();
        outcome.passedOver = session->faults.PassedOver();
        outcome.reading = reading;
        // The box stays up, and painted, while the window takes the reading in.
        ShowTakingIn();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        present(*reading);
    }
    progress_ = nullptr;
    session_.reset();
    session->loader = nullptr;
    emit loadingChanged(false);
    return outcome;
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

void LogLoader::ShowTakingIn() {
    if (!progress_) return;
    progress_->setLabelText(QStringLiteral("Building the tree..."));
    progress_->setRange(0, 0);
    if (auto* button = progress_->findChild<QPushButton*>()) button->setEnabled(false);
}

FaultyLinePrompt::Answer LogLoader::AskPrompt(const QString& caption, const QString& text) {
    // The progress box shows itself once its delay is over, prompt or not: shown later it would come
    // above the prompt and take the input the prompt waits for, so it is shown first, beneath it.
    if (progress_ && !progress_->isVisible()) progress_->show();
    return FaultyLinePrompt::Ask(window_, caption, text);
}

}  // namespace kelvane
