// bench_window: times the main window's Refresh, a change of the focused row to the busiest
// site (its chart drawn again) and the network overview computed and drawn again, on the
// offscreen platform, and prints "name value" lines.
//
//   bench_window LOG [--start YYYY-MM-DD] [--end YYYY-MM-DD] [--runs N]
//
// The window runs under en_GB with a settings file of its own in a temporary folder, whose filter
// covers Start to End with Days 0; Start and End default to the first and the last day with an
// attempt in the log. The log must be free of faulty lines: a parser prompt ends the run.

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "ConnectionChart.h"
#include "MainForm.h"
#include "NetworkChart.h"
#include "QtDates.h"
#include "SiteTreeModel.h"
#include "WindowTiming.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "platform/DateTime.h"
#include "platform/Locale.h"

namespace {

using namespace kelvane;
using bench::BestOf;
using bench::Clock;
using bench::Milliseconds;

constexpr const char* kUsage = "Usage: bench_window LOG [--start YYYY-MM-DD] [--end YYYY-MM-DD] [--runs N]\n";

[[noreturn]] void Fail(const std::string& why) { bench::FailWith("bench_window", why); }

// The first and the last day with an attempt, from a quick load of the log by the core alone.
void LogPeriod(const std::string& log, QDate& start, QDate& end) {
    TBrelLogParser parser(Locale::Default(), [](const std::string&, const std::string&) { return true; });
    const std::unique_ptr<TAlSiteList> sites = parser.ParseFile(log);
    TDateTime first = std::numeric_limits<TDateTime>::max();
    TDateTime last = 0;
    for (int i = 0; i < sites->Count(); ++i) {
        const TAlSite* site = sites->SiteAt(i);
        if (site->ConnCount() == 0) continue;
        first = std::min(first, site->ConnAt(0).Time);
        last = std::max(last, site->LastAttempt);
    }
    if (last == 0) Fail("the log holds no attempt");
    start = ToQDate(DateOf(first));
    end = ToQDate(DateOf(last));
}

// The tree's top-level row showing site, in the view's own (sorted) model.
QModelIndex SiteRow(const QTreeView& tree, const TAlSite* site) {
    const auto* model = static_cast<const SiteTreeModel*>(tree.model());
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->SiteOf(index) == site) return index;
    }
    return {};
}

// How many alarm events the units of a site hold: each is one marker or more in the chart.
long long AlarmEvents(const TAlSite& site) {
    long long events = 0;
    for (int u = 0; u < site.UnitCount(); ++u) events += site.UnitAt(u)->AlarmCount();
    return events;
}

void Focus(QTreeView& tree, const QModelIndex& index) {
    tree.selectionModel()->setCurrentIndex(index,
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// What the command line asks for.
struct Args {
    QString log;
    QDate start;
    QDate end;
    int runs = 5;
};

// Reads the command line; exits with the usage on --help and on a mistake.
Args ParseArgs() {
    Args a;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const auto next = [&]() -> QString {
            if (i + 1 >= args.size()) Fail(arg.toStdString() + " needs a value\n" + kUsage);
            return args.at(++i);
        };
        if (arg == QStringLiteral("--start") || arg == QStringLiteral("--end")) {
            const QDate date = QDate::fromString(next(), Qt::ISODate);
            if (!date.isValid()) Fail(arg.toStdString() + " wants a date YYYY-MM-DD");
            (arg == QStringLiteral("--start") ? a.start : a.end) = date;
        } else if (arg == QStringLiteral("--runs")) {
            bool ok = false;
            a.runs = next().toInt(&ok);
            if (!ok || a.runs < 1) Fail("--runs wants a whole number from 1");
        } else if (arg == QStringLiteral("--help")) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a.log.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            a.log = arg;
        } else {
            Fail(std::string("unexpected argument ").append(arg.toStdString()).append("\n").append(kUsage));
        }
    }
    if (a.log.isEmpty()) Fail(std::string("no LOG given\n") + kUsage);
    return a;
}

// The site with the most attempts; among equals, the one with the most alarm events to plot.
const TAlSite* Busiest(const TAlSiteList& sites) {
    const TAlSite* busiest = nullptr;
    for (int i = 0; i < sites.Count(); ++i) {
        const TAlSite* site = sites.SiteAt(i);
        if (!busiest || site->ConnCount() > busiest->ConnCount() ||
            (site->ConnCount() == busiest->ConnCount() && AlarmEvents(*site) > AlarmEvents(*busiest))) {
            busiest = site;
        }
    }
    return busiest;
}

// Prints the figures as "name value" lines.
void PrintFigures(const Args& args, const TAlSiteList& sites, const TAlSite& busiest, double loadMs,
                  double refreshMs, double focusMs) {
    std::printf("log %s\n", args.log.toLocal8Bit().constData());
    std::printf("start %s\n", args.start.toString(Qt::ISODate).toLatin1().constData());
    std::printf("end %s\n", args.end.toString(Qt::ISODate).toLatin1().constData());
    std::printf("sites %d\n", sites.Count());
    std::printf("load_ms %.1f\n", loadMs);
    std::printf("refresh_ms %.2f\n", refreshMs);
    std::printf("focus_ms %.2f\n", focusMs);
    std::printf("focus_site %s\n", busiest.Name.c_str());
    std::printf("focus_attempts %d\n", busiest.ConnCount());
    std::printf("focus_alarm_events %lld\n", AlarmEvents(busiest));
    std::printf("runs %d\n", args.runs);
}

}  // namespace

int main(int argc, char** argv) {
    // The window takes its date formats from the system locale and needs no display.
    qputenv("LC_ALL", "en_GB.UTF-8");
    qputenv("LANG", "en_GB.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Args args = ParseArgs();
    const QString& log = args.log;
    QDate& start = args.start;
    QDate& end = args.end;
    const int runs = args.runs;

    try {
        if (!start.isValid() || !end.isValid()) {
            QDate first;
            QDate last;
            LogPeriod(log.toStdString(), first, last);
            if (!start.isValid()) start = first;
            if (!end.isValid()) end = last;
        }

        // A first run's settings, holding only the filter: whole days before today, Days 0.
        QTemporaryDir dir;
        if (!dir.isValid()) Fail("cannot make a temporary folder");
        QSettings settings(dir.filePath(QStringLiteral("kelvane.ini")), QSettings::IniFormat);
        const QDate today = QDate::currentDate();
        settings.setValue(QStringLiteral("Filter/Start"), QString::number(start.daysTo(today)));
        settings.setValue(QStringLiteral("Filter/End"), QString::number(end.daysTo(today)));
        settings.setValue(QStringLiteral("Filter/Days"), QStringLiteral("0"));

        TForm1 form(settings);
        form.show();
        QCoreApplication::processEvents();

        // A faulty line would stop the load on its prompt: refuse it and give up.
        bool prompted = false;
        QTimer promptWatch;
        QObject::connect(&promptWatch, &QTimer::timeout, [&prompted] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                prompted = true;
                box->reject();
            }
        });
        promptWatch.start(50);

        const auto loadStart = Clock::now();
        form.LoadLog(log, false);
        QCoreApplication::processEvents();
        const double loadMs = Milliseconds(Clock::now() - loadStart);
        promptWatch.stop();
        if (prompted) Fail("the log has faulty lines; use a clean log");

        const TAlSiteList* sites = form.SiteList();
        if (!sites || sites->Count() == 0) Fail("no site was loaded");
        const TAlSite* busiest = Busiest(*sites);
        const TAlSite* other = nullptr;
        for (int i = 0; i < sites->Count() && !other; ++i) {
            if (sites->SiteAt(i) != busiest) other = sites->SiteAt(i);
        }

        const double refreshMs = BestOf(
            runs, [] {}, [&form] { form.findChild<QAction*>(QStringLiteral("dxRefresh"))->trigger(); });

        // Rows are found after the last Refresh, which made them anew.
        QTreeView& tree = *form.findChild<QTreeView*>(QStringLiteral("tl"));
        const QModelIndex target = SiteRow(tree, busiest);
        const QModelIndex away = other ? SiteRow(tree, other) : QModelIndex();
        if (!target.isValid()) Fail("the busiest site has no row in the tree");
        const double focusMs = BestOf(
            runs, [&] { Focus(tree, away); }, [&] { Focus(tree, target); });
        if (form.findChild<kelvane::ConnectionChart*>(QStringLiteral("Chart1"))->PlottedSite() != busiest) {
            Fail("the focus change did not reach the chart");
        }

        // The overview in front, its daily figures computed and drawn, as after a Refresh.
        auto* network = form.findChild<kelvane::NetworkChart*>(QStringLiteral("NetworkChart"));
        form.findChild<QTabWidget*>(QStringLiteral("ChartTabs"))->setCurrentWidget(network);
        QCoreApplication::processEvents();
        const double networkMs = BestOf(
            runs, [] {}, [&] { network->ShowFigures(sites); });

        PrintFigures(args, *sites, *busiest, loadMs, refreshMs, focusMs);
        std::printf("network_ms %.2f\n", networkMs);
        std::printf("network_days %zu\n", network->Figures().size());
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}
