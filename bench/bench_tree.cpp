// bench_tree: times the main window's site tree and chart on generated logs, on the offscreen
// platform, and prints "name value" lines:
//
//   - a heading click (sort by Conns, the direction alternating) with every site expanded and with
//     every site collapsed, and a Refresh, for each site count given;
//   - a site search typed key by key into the find field ("s", "s0", ... "s00012", each key shown
//     before the next) and its clearing, collapsed and expanded, for each site count given;
//   - a change of the focused row to a site polled every 5 minutes, whose attempts all lie in the
//     period (315,000 by default), its chart drawn again, markers included.
//
//   bench_tree [--sites N[,N...]] [--dense-attempts N] [--runs N] [--no-expanded-click-above N]
//
// The logs are written into a temporary folder and read by the window as a user's Open would.
// --no-expanded-click-above skips the expanded heading click for larger trees (for a tree whose
// sort freezes the window).

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "ConnectionChart.h"
#include "MainForm.h"
#include "SiteTreeModel.h"
#include "WindowTiming.h"

namespace {

using namespace kelvane;
using bench::BestOf;
using bench::Clock;
using bench::Milliseconds;

constexpr const char* kUsage =
    "Usage: bench_tree [--sites N[,N...]] [--dense-attempts N] [--runs N] [--no-expanded-click-above N]\n";

[[noreturn]] void Fail(const std::string& why) { bench::FailWith("bench_tree", why); }

// A small deterministic generator, so every run reads the same log.
struct Lcg {
    std::uint64_t state;
    unsigned Next(unsigned bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state >> 33) % bound);
    }
};

const char* const kAlarmNames[] = {"SENSOR FAILURE", "LOW TEMPERATURE", "HIGH TEMPERATURE", "MAINS FAILURE"};

void WriteHeader(std::FILE* out, unsigned serial, const QDateTime& when, const std::string& site) {
    std::fprintf(out, "*** [%04u] %s Site: D:\\Logs\\%s\\\n", serial % 10000,
                 when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toLatin1().constData(), site.c_str());
}

// Sites "S000000"...: two to eight attempts each in November 2006, some failed, 4.5 units a site on
// average with alarms and trips, so the columns hold many different and many equal keys. Each site's
// last attempt is a successful one.
void WriteSitesLog(const QString& path, int sites) {
    std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!out) Fail("cannot write " + path.toStdString());
    Lcg random{12345};
    const QDateTime start(QDate(2006, 11, 1), QTime(0, 0), Qt::UTC);
    for (int s = 0; s < sites; ++s) {
        char name[16];
        std::snprintf(name, sizeof name, "S%06d", s);
        const unsigned attempts = 2 + random.Next(7);
        const unsigned units = 2 + random.Next(6);
        for (unsigned a = 0; a < attempts; ++a) {
            WriteHeader(out, a, start.addSecs(qint64(random.Next(29 * 86400))), name);
            if (a + 1 < attempts && random.Next(4) == 0) {
                std::fputs("Portix Error: TAPI: Couldn't connect call\n", out);
                continue;
            }
            std::fprintf(out, "Online: %u\n", 10 + random.Next(600));
            // Every unit reports on the last attempt, so each site has all its units.
            const bool last = a + 1 == attempts;
            if (last || random.Next(3) == 0) {
                for (unsigned u = 1; u <= units; ++u) {
                    bool reported = false;
                    if (random.Next(3) == 0) {
                        std::fprintf(out, "Unit %u alarms: \"%s\"\n", u, kAlarmNames[random.Next(4)]);
                        reported = true;
                    }
                    if (random.Next(4) == 0 || (last && !reported)) {
                        std::fprintf(out, "Unit %u trips: %04X\n", u, 1u << random.Next(16));
                    }
                }
            }
        }
    }
    if (std::fclose(out) != 0) Fail("cannot write " + path.toStdString());
}

// One site "Dense" polled every 5 minutes from 1 January 2004, one attempt in seven failed, an alarm
// on every hundredth; and a small site "Quiet" to move the focus to and back.
void WriteDenseLog(const QString& path, int attempts, QDate& last) {
    std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!out) Fail("cannot write " + path.toStdString());
    const QDateTime start(QDate(2004, 1, 1), QTime(0, 0), Qt::UTC);
    WriteHeader(out, 1, start, "Quiet");
    std::fputs("Online: 30\n", out);
    for (int a = 0; a < attempts; ++a) {
        WriteHeader(out, unsigned(a), start.addSecs(qint64(a) * 300), "Dense");
        if (a % 7 == 3) {
            std::fputs("Portix Error: TAPI: Couldn't connect call\n", out);
            continue;
        }
        std::fputs("Online: 45\n", out);
        if (a % 100 == 0) std::fprintf(out, "Unit %d alarms: \"%s\"\n", 1 + a % 3, kAlarmNames[a % 4]);
    }
    last = start.addSecs(qint64(attempts) * 300).date();
    if (std::fclose(out) != 0) Fail("cannot write " + path.toStdString());
}

// A window with a settings file of its own whose filter runs from start to end, Days 0.
struct BenchWindow {
    QSettings store;
    TForm1 form;
    BenchWindow(const QString& settingsPath, const QDate& start, const QDate& end)
        : store(settingsPath, QSettings::IniFormat), form((StoreFilter(store, start, end), store)) {
        form.show();
        QCoreApplication::processEvents();
    }
    static void StoreFilter(QSettings& store, const QDate& start, const QDate& end) {
        const QDate today = QDate::currentDate();
        store.setValue(QStringLiteral("Filter/Start"), QString::number(start.daysTo(today)));
        store.setValue(QStringLiteral("Filter/End"), QString::number(end.daysTo(today)));
        store.setValue(QStringLiteral("Filter/Days"), QStringLiteral("0"));
        store.sync();
    }
};

// Types a search into the find field key by key, each key shown before the next, and clears it:
// the slowest key and the clearing.
void BenchSearch(TForm1& form, int sites, int runs, const char* state) {
    QLineEdit& field = *form.findChild<QLineEdit*>(QStringLiteral("SiteSearch"));
    const QString text = QStringLiteral("s00012");
    double slowestKey = 0;
    for (int i = 1; i <= text.size(); ++i) {
        const QString typed = text.left(i);
        slowestKey = std::max(
            slowestKey, BestOf(
                            runs, [&] { field.setText(text.left(i - 1)); }, [&] { field.setText(typed); }));
    }
    const double clear = BestOf(
        runs, [&] { field.setText(text); }, [&] { field.clear(); });
    std::printf("search_key_%s_ms_%d %.2f\nsearch_clear_%s_ms_%d %.2f\n", state, sites, slowestKey, state,
                sites, clear);
}

void BenchSites(const QTemporaryDir& dir, int sites, int runs, int expandedClickLimit) {
    const QString log = dir.filePath(QStringLiteral("sites%1.log").arg(sites));
    WriteSitesLog(log, sites);
    BenchWindow window(dir.filePath(QStringLiteral("sites%1.ini").arg(sites)), QDate(2006, 11, 1),
                       QDate(2006, 11, 30));
    window.form.LoadLog(log, false);
    QCoreApplication::processEvents();
    QTreeView& tree = *window.form.findChild<QTreeView*>(QStringLiteral("tl"));
    int unitRows = 0;
    for (int row = 0; row < tree.model()->rowCount(); ++row)
        unitRows += tree.model()->rowCount(tree.model()->index(row, 0));

    Qt::SortOrder order = Qt::AscendingOrder;
    const auto click = [&] {
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        tree.sortByColumn(TreeRow::Conns, order);
    };
    const auto refresh = [&] { window.form.findChild<QAction*>(QStringLiteral("dxRefresh"))->trigger(); };
    std::printf("sites %d\nunit_rows %d\n", tree.model()->rowCount(), unitRows);
    std::printf("click_collapsed_ms_%d %.2f\n", sites,
                BestOf(
                    runs, [] {}, click));
    std::printf("refresh_collapsed_ms_%d %.2f\n", sites,
                BestOf(
                    runs, [] {}, refresh));
    BenchSearch(window.form, sites, runs, "collapsed");
    tree.expandAll();
    QCoreApplication::processEvents();
    BenchSearch(window.form, sites, runs, "expanded");
    tree.expandAll();
    QCoreApplication::processEvents();
    if (sites <= expandedClickLimit) {
        std::printf("click_expanded_ms_%d %.2f\n", sites,
                    BestOf(
                        runs, [] {}, click));
    }
    std::printf("refresh_expanded_ms_%d %.2f\n", sites,
                BestOf(
                    runs, [&] { tree.expandAll(); }, refresh));
    std::fflush(stdout);
}

void BenchDense(const QTemporaryDir& dir, int attempts, int runs) {
    const QString log = dir.filePath(QStringLiteral("dense.log"));
    QDate last;
    WriteDenseLog(log, attempts, last);
    BenchWindow window(dir.filePath(QStringLiteral("dense.ini")), QDate(2004, 1, 1), last);
    window.form.LoadLog(log, false);
    QCoreApplication::processEvents();
    QTreeView& tree = *window.form.findChild<QTreeView*>(QStringLiteral("tl"));
    QModelIndex dense;
    QModelIndex quiet;
    for (int row = 0; row < tree.model()->rowCount(); ++row) {
        const QModelIndex index = tree.model()->index(row, 0);
        (index.data().toString() == QStringLiteral("Dense") ? dense : quiet) = index;
    }
    if (!dense.isValid() || !quiet.isValid()) Fail("the dense log's sites have no rows");
    const auto focus = [&tree](const QModelIndex& index) {
        tree.selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    const double ms = BestOf(
        runs, [&] { focus(quiet); }, [&] { focus(dense); });
    const TAlSite* plotted = window.form.findChild<ConnectionChart*>(QStringLiteral("Chart1"))->PlottedSite();
    if (!plotted || plotted->Name != "Dense") Fail("the focus change did not reach the chart");
    std::printf("dense_attempts %d\nfocus_dense_ms %.2f\n", attempts, ms);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("LC_ALL", "en_GB.UTF-8");
    qputenv("LANG", "en_GB.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<int> siteCounts{2000, 100000};
    int denseAttempts = 315000;
    int runs = 3;
    int expandedClickLimit = std::numeric_limits<int>::max();
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const auto number = [&](int from) {
            bool ok = false;
            const int value = i + 1 < args.size() ? args.at(++i).toInt(&ok) : 0;
            if (!ok || value < from)
                Fail(arg.toStdString() + " wants a whole number from " + std::to_string(from));
            return value;
        };
        if (arg == QStringLiteral("--sites") && i + 1 < args.size()) {
            siteCounts.clear();
            for (const QString& part : args.at(++i).split(QLatin1Char(','))) {
                bool ok = false;
                siteCounts << part.toInt(&ok);
                if (!ok || siteCounts.back() < 1) Fail("--sites wants whole numbers from 1");
            }
        } else if (arg == QStringLiteral("--dense-attempts")) {
            denseAttempts = number(0);
        } else if (arg == QStringLiteral("--runs")) {
            runs = number(1);
        } else if (arg == QStringLiteral("--no-expanded-click-above")) {
            expandedClickLimit = number(0);
        } else {
            std::fputs(kUsage, arg == QStringLiteral("--help") ? stdout : stderr);
            return arg == QStringLiteral("--help") ? 0 : 2;
        }
    }

    QTemporaryDir dir;
    if (!dir.isValid()) Fail("cannot make a temporary folder");
    for (int sites : siteCounts) BenchSites(dir, sites, runs, expandedClickLimit);
    if (denseAttempts > 0) BenchDense(dir, denseAttempts, runs);
    std::printf("runs %d\n", runs);
    return 0;
}
