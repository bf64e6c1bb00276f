// bench_follow_window: in the window, the time from writing appended lines to a followed log to the
// tree showing the new attempts (the settling wait of the watcher included). Prints "name value" pairs.
//
//   bench_follow_window LOG [--work DIR] [--append-mib N] [--attention-tab]
//
// All but the last N MiB (1 by default) of the log, cut at a line end, are copied to a working file in
// DIR (the log's folder by default) and opened in the window with every attempt in the period; then
// the rest is appended in one write, and the clock runs until the status bar tells of the new attempts.
// With --attention-tab the Attention tab beside the tree is in front while the lines arrive.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <string>
#include <vector>

#include "MainForm.h"
#include "WindowTiming.h"

namespace {

using namespace kelvane;
using namespace kelvane::bench;

constexpr const char* kProgram = "bench_follow_window";

void CopyRange(const QString& from, const QString& to, qint64 start, qint64 count, bool append) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(start) ||
        !out.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        FailWith(kProgram, "cannot copy " + from.toStdString());
    // The append is one write, as a poller's buffered output would be.
    const QByteArray bytes = append ? in.read(count) : QByteArray();
    if (append) {
        out.write(bytes);
        return;
    }
    while (count > 0) {
        const QByteArray block = in.read(std::min<qint64>(count, 8 << 20));
        if (block.isEmpty()) FailWith(kProgram, "cannot read " + from.toStdString());
        out.write(block);
        count -= block.size();
    }
}

qint64 LineEndFrom(const QString& path, qint64 at) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(at)) return at;
    const QByteArray window = file.read(1 << 16);
    const qsizetype nl = window.indexOf('\n');
    return nl < 0 ? file.size() : at + nl + 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString log;
    QString work;
    qint64 appendMiB = 1;
    bool attentionTab = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--work") && i + 1 < args.size()) {
            work = args[++i];
        } else if (args[i] == QLatin1String("--append-mib") && i + 1 < args.size()) {
            appendMiB = args[++i].toLongLong();
        } else if (args[i] == QLatin1String("--attention-tab")) {
            attentionTab = true;
        } else if (log.isEmpty()) {
            log = args[i];
        } else {
            FailWith(kProgram,
                     "usage: bench_follow_window LOG [--work DIR] [--append-mib N] [--attention-tab]");
        }
    }
    if (log.isEmpty()) FailWith(kProgram, "no LOG given");
    if (work.isEmpty()) work = QFileInfo(log).absolutePath();
    const qint64 size = QFileInfo(log).size();
    const qint64 cut = LineEndFrom(log, std::max<qint64>(0, size - (appendMiB << 20)));
    const QString followed = QDir(work).filePath(QStringLiteral("kelvane-bench-follow-window.log"));
    CopyRange(log, followed, 0, cut, false);

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("kelvane.ini")), QSettings::IniFormat);
    const QDate today = QDate::currentDate();
    settings.setValue(QStringLiteral("Filter/Start"), QString::number(QDate(1990, 1, 1).daysTo(today)));
    settings.setValue(QStringLiteral("Filter/End"), QString::number(QDate(2100, 1, 1).daysTo(today)));
    settings.setValue(QStringLiteral("Filter/Days"), QStringLiteral("0"));
    TForm1 form(settings);
    form.show();
    if (!form.LoadLog(followed, false)) FailWith(kProgram, "the load was cancelled");
    if (attentionTab) {
        auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("SiteTabs"));
        if (!tabs) FailWith(kProgram, "no Attention tab");
        tabs->setCurrentIndex(1);
    }
    auto* status = form.findChild<QLabel*>(QStringLiteral("FollowStatus"));
    if (!status) FailWith(kProgram, "no follow status");
    // Let the first look at the file after the load pass.
    for (const auto until = Clock::now() + std::chrono::milliseconds(600); Clock::now() < until;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    const QString before = status->text();

    CopyRange(log, followed, cut, size - cut, true);
    const auto t0 = Clock::now();
    const auto deadline = t0 + std::chrono::seconds(30);
    while (!status->text().contains(QLatin1String("(+")) || status->text() == before) {
        if (Clock::now() > deadline) FailWith(kProgram, "the appended lines did not arrive");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();  // the repaint of the tree
    std::printf("appended_bytes %lld\n%s %.1f\nstatus %s\n", size - cut,
                attentionTab ? "write_to_window_attention_tab_ms" : "write_to_tree_ms",
                Milliseconds(Clock::now() - t0), status->text().toUtf8().constData());
    QFile::remove(followed);
    return 0;
}
