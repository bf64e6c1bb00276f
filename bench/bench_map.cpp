// bench_map: the sites-by-days map of many sites over a year, on the offscreen platform. Prints
// "name value" pairs.
//
//   bench_map [--sites N]... [--days D] [--width W] [--height H]
//
// For each number of sites (2,000 and 10,000 unless given), a list is built in memory with two
// attempts a day per site (one in twenty failing, one site in fifty silent for a month, alarms now
// and then), and the map's tab is shown at W x H pixels (1,000 x 700). Timed, best of 5: counting the
// cells (SiteDayMap::Compute) and drawing the map (replot), whole and zoomed in on the rows.

#include <QApplication>
#include <QLocale>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include "QtLocale.h"
#include "SiteDayChart.h"
#include "SiteTreeModel.h"
#include "WindowTiming.h"
#include "model/AlSiteList.h"
#include "model/SiteDayMap.h"
#include "model/SiteTree.h"

namespace {

using namespace kelvane;
using namespace kelvane::bench;

constexpr const char* kProgram = "bench_map";

// A year of attempts of sites, as a poller twice a day would leave them.
std::unique_ptr<TAlSiteList> MakeSites(int sites, int days, TDateTime first) {
    auto list = std::make_unique<TAlSiteList>();
    std::uint32_t seed = 20061117;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int s = 0; s < sites; ++s) {
        TAlSite* site = list->AddSite("Site " + std::to_string(s), "D:\\Logs\\");
        const int quietFrom =
            s % 50 == 7 ? static_cast<int>(next() % static_cast<std::uint32_t>(days)) : days;
        for (int d = 0; d < days; ++d) {
            if (d >= quietFrom && d < quietFrom + 30) continue;
            for (int k = 0; k < 2; ++k) {
                TAlConn conn(first + d + 0.25 + 0.5 * k + (next() % 1000) / 1e6);
                const bool fails = next() % 20 == 0;
                conn.Status = fails ? 1u : 0u;
                conn.OnlineSecs = fails ? 0 : 60;
                site->AddConn(conn);
                if (next() % 40 == 0)
                    site->AddUnitAlarm(1 + static_cast<int>(next() % 3), 1u << (next() % 16), conn.Time);
            }
        }
    }
    list->UpdateSummaries();
    list->SetFilter(DateFilter{first, first + days - 1, 0});
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<int> siteCounts;
    int days = 365;
    int width = 1000;
    int height = 700;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const auto number = [&] {
            if (i + 1 >= args.size())
                FailWith(kProgram, "a number is missing after " + args[i].toStdString());
            return args[++i].toInt();
        };
        if (args[i] == QLatin1String("--sites")) {
            siteCounts.push_back(number());
        } else if (args[i] == QLatin1String("--days")) {
            days = number();
        } else if (args[i] == QLatin1String("--width")) {
            width = number();
        } else if (args[i] == QLatin1String("--height")) {
            height = number();
        } else {
            FailWith(kProgram, "usage: bench_map [--sites N]... [--days D] [--width W] [--height H]");
        }
    }
    if (siteCounts.empty()) siteCounts = {2000, 10000};
    const Locale locale = LocaleFromQLocale(QLocale::system());
    const TDateTime first = 39022;  // 1 November 2006

    for (const int sites : siteCounts) {
        const std::unique_ptr<TAlSiteList> list = MakeSites(sites, days, first);
        SiteTreeModel tree;
        tree.SetRows(BuildTreeRows(*list), locale);
        QTabWidget tabs;
        auto* map = new SiteDayChart(locale, tree);
        map->SetSource([&list] { return list.get(); });
        tabs.addTab(new QWidget, QStringLiteral("Other"));
        tabs.addTab(map, QStringLiteral("Map"));
        tabs.resize(width, height);
        tabs.show();
        tabs.setCurrentWidget(map);
        QCoreApplication::processEvents();

        const double compute = BestOf(
            5, [] {}, [&] { SiteDayMap::Compute(*list); });
        const double shown = BestOf(
            5, [&] { tabs.setCurrentIndex(0); },
            [&] {
                map->SourceChanged();
                tabs.setCurrentWidget(map);  // counted and drawn as it is shown
            });
        map->GoHome();
        const double draw = BestOf(
            5, [] {}, [&] { map->replot(); });
        map->yAxis->setRange(sites / 2.0, sites / 2.0 + 50);  // 50 rows, 14 pixels each
        const double zoomed = BestOf(
            5, [] {}, [&] { map->replot(); });
        if (map->RowOrder().size() != static_cast<std::size_t>(sites)) FailWith(kProgram, "rows are missing");
        std::printf("map_%d_sites_%d_days_compute_ms %.1f\n", sites, days, compute);
        std::printf("map_%d_sites_%d_days_draw_ms %.1f\n", sites, days, draw);
        std::printf("map_%d_sites_%d_days_draw_zoomed_ms %.1f\n", sites, days, zoomed);
        std::printf("map_%d_sites_%d_days_tab_shown_ms %.1f\n", sites, days, shown);
    }
    return 0;
}
