// The chart at any density of attempts: read from the rendered image, every pixel column of row 0
// that holds a successful attempt shows red and every one that holds a failed attempt shows white,
// each alarm row shows its colour wherever it holds an event, and the hover readout over a column
// names the kind of attempt drawn there.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cmath>
#include <map>
#include <memory>

#include "ConnectionChart.h"
#include "MarkerRowGraph.h"
#include "model/AlSiteList.h"
#include "platform/DateTime.h"
#include "platform/Locale.h"

using namespace kelvane;

namespace {

constexpr std::uint32_t kNoConnection = 1u << 3;  // a link error that fails the attempt
const TDateTime kStart = EncodeDate(2004, 1, 1);
const TDateTime kEnd = EncodeDate(2006, 12, 31);

// A site whose attempts spread evenly over the period, in thirty stretches: failed only, successful
// only, or mixed in short runs, so that columns hold one kind or both at any density; every fifth
// attempt also reports alarm code 2 on unit 1.
std::unique_ptr<TAlSiteList> DenseSite(int attempts) {
    auto list = std::make_unique<TAlSiteList>();
    TAlSite* site = list->AddSite("Dense", "D:\\Logs\\Dense\\");
    const double step = (kEnd - kStart) / attempts;
    for (int i = 0; i < attempts; ++i) {
        TAlConn conn(kStart + step * (i + 0.5));
        const int stretch = static_cast<int>(std::int64_t{i} * 30 / attempts) % 3;
        const bool failed = stretch == 1 || (stretch == 0 && ((i / 7) % 3 == 1 || i % 11 == 0));
        conn.Status = failed ? kNoConnection : 0;
        conn.OnlineSecs = failed ? 0 : 60;
        site->AddConn(conn);
        if (i % 5 == 0) site->AddUnitAlarm(1, 1u << 2, conn.Time);
    }
    list->UpdateSummaries();
    list->SetFilter(DateFilter{kStart, kEnd - 1, 0});
    return list;
}

bool ColumnShows(const QImage& image, int x, int y, const QColor& colour) {
    for (int dy = -2; dy <= 2; ++dy) {
        if (image.pixelColor(x, y + dy) == colour) return true;
    }
    return false;
}

int Column(const ConnectionChart& chart, TDateTime time) {
    return static_cast<int>(std::floor(chart.xAxis->coordToPixel(ConnectionChart::ToAxis(time))));
}

}  // namespace

class ChartDensityTest : public QObject {
    Q_OBJECT
private slots:
    void everyKindShownAndReadOut_data();
    void everyKindShownAndReadOut();
};

void ChartDensityTest::everyKindShownAndReadOut_data() {
    QTest::addColumn<int>("attempts");
    QTest::newRow("100 attempts") << 100;
    QTest::newRow("1,500 attempts") << 1500;
    QTest::newRow("300,000 attempts") << 300000;
}

void ChartDensityTest::everyKindShownAndReadOut() {
    QFETCH(int, attempts);
    const std::unique_ptr<TAlSiteList> list = DenseSite(attempts);
    const TAlSite& site = *list->SiteAt(0);

    ConnectionChart chart(Locale::Default());
    chart.resize(900, 420);
    chart.PlotSite(site);
    chart.SetTimeRange(list->Filter().start, list->Filter().EndExclusive());
    const QImage image = chart.toPixmap(chart.width(), chart.height()).toImage();
    const QString png = qEnvironmentVariable("KELVANE_DENSITY_PNG");
    if (!png.isEmpty() && attempts == 300000) QVERIFY(image.save(png));

    // What each pixel column of the plot holds: bit 1 a successful attempt, bit 2 a failed one. The
    // plot's first column is left out: the vertical axis line is drawn over it.
    const QRect plot = chart.axisRect()->rect().adjusted(1, 0, 0, 0);
    std::map<int, int> kinds;
    for (const TAlConn& conn : site.Conns()) {
        const int x = Column(chart, conn.Time);
        if (x >= plot.left() && x <= plot.right()) kinds[x] |= conn.IsSuccessful() ? 1 : 2;
    }
    QVERIFY(kinds.size() > 50 || attempts == 100);

    const int row0 = qRound(chart.yAxis->coordToPixel(0));
    int checkedReadouts = 0;
    for (const auto& [x, kind] : kinds) {
        if (kind & 1)
            QVERIFY2(ColumnShows(image, x, row0, Qt::red), qPrintable(QStringLiteral("no red at %1").arg(x)));
        if (kind & 2) {
            QVERIFY2(ColumnShows(image, x, row0, Qt::white),
                     qPrintable(QStringLiteral("no white at %1").arg(x)));
        }
        // The readout over a column of one kind names that kind.
        if (kind == 3 || x % 7 != 0) continue;
        const QString readout = chart.ReadoutAt(QPointF(x, row0));
        ++checkedReadouts;
        if (kind == 1) {
            QVERIFY2(readout.endsWith(QStringLiteral(" Connection")), qPrintable(readout));
        } else {
            QVERIFY2(readout.contains(QStringLiteral("No connection")), qPrintable(readout));
        }
    }
    QVERIFY(checkedReadouts > 0);

    // Alarm code 2 sits on row 3: every column holding such an event shows the row's colour.
    const QColor alarmColour = static_cast<const MarkerRowGraph*>(chart.AlarmSeries(2))->Fill();
    const int row3 = qRound(chart.yAxis->coordToPixel(3));
    const TAlUnit& unit = *site.UnitAt(0);
    for (int i = 0; i < unit.AlarmCount(); ++i) {
        const int x = Column(chart, unit.AlarmAt(i).Time);
        if (x < plot.left() || x > plot.right()) continue;
        QVERIFY2(ColumnShows(image, x, row3, alarmColour),
                 qPrintable(QStringLiteral("no alarm at %1").arg(x)));
    }
}

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ChartDensityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_chart_density.moc"
