// Window tests of the network overview: the tab beside the site chart, its points against the
// core's daily figures after a load and a Refresh, figures that went out of date while the tab was
// hidden (a Refresh, appended lines, an added log) shown right once it is shown or saved, the hover
// readout in the status bar, a double-click that narrows the period to one day, and saving the tab
// shown.

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <cmath>

#include "ChartReading.h"
#include "NetworkChart.h"
#include "QtDates.h"
#include "QtLocale.h"
#include "WindowHarness.h"
#include "model/DailyFigures.h"

using kelvane::DailyRow;
using kelvane::NetworkChart;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

NetworkChart* NetworkOf(const TForm1& form) { return Find<NetworkChart>(form, "NetworkChart"); }

// Shows the network tab and lays the chart out, so that pixels map to days.
NetworkChart* ShowNetworkTab(const TForm1& form) {
    auto* tabs = Find<QTabWidget>(form, "ChartTabs");
    NetworkChart* chart = NetworkOf(form);
    tabs->setCurrentWidget(chart);
    chart->replot();
    QCoreApplication::processEvents();
    return chart;
}

// The middle of a day's column in the upper part of the chart.
QPoint DayPoint(const NetworkChart& chart, const QDate& day) {
    return QPoint(qRound(chart.xAxis->coordToPixel(NetworkChart::DayKey(kelvane::FromQDate(day)))),
                  chart.axisRect()->rect().center().y());
}

// Shows the site chart's tab.
void ShowSiteTab(const TForm1& form) {
    Find<QTabWidget>(form, "ChartTabs")->setCurrentIndex(0);
    QCoreApplication::processEvents();
}

double ValueAt(const QCPDataContainer<QCPGraphData>& data, double key) {
    const auto it = data.findBegin(key, false);
    return it != data.constEnd() && it->key == key ? it->value : -1;
}

// Checks that the chart shows want, day by day: the figures kept, the bars, the line and the areas.
void CompareDrawn(const NetworkChart& chart, const std::vector<DailyRow>& want) {
    QVERIFY(chart.Figures() == want);
    QCOMPARE(chart.FailedBars()->data()->size(), static_cast<int>(want.size()));
    for (const DailyRow& row : want) {
        const double key = NetworkChart::DayKey(row.day);
        const QString day = ShortDate(kelvane::ToQDate(row.day));
        QCOMPARE(chart.FailedBars()->data()->findBegin(key, false)->value,
                 static_cast<double>(row.failedAttempts));
        const double share = ValueAt(*chart.ConnectedShare()->data(), key);
        if (row.sitesPolled == 0) {
            QVERIFY2(std::isnan(share), qPrintable(day));
        } else {
            QCOMPARE(share, 100.0 * row.sitesConnected / row.sitesPolled);
        }
        double below = 0;
        for (int code = 0; code < 16; ++code) {
            const double top = ValueAt(*chart.AlarmArea(code)->data(), key);
            QCOMPARE(top - below, static_cast<double>(row.alarmUnits[static_cast<std::size_t>(code)]));
            below = top;
        }
    }
}

// Adds to a log as the poller does.
void Append(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(text), text.size());
}

}  // namespace

class NetworkChartTest : public QObject {
    Q_OBJECT

private slots:
    void pointsEqualTheDailyFigures();
    void figuresChangedWhileHidden_data();
    void figuresChangedWhileHidden();
    void savedWhileHiddenWithItsFiguresUpToDate();
    void hoverReadout_data();
    void hoverReadout();
    void readoutGroupsDigits();
    void doubleClickShowsThatDay();
    void saveChartAsSavesTheTabShown();
};

void NetworkChartTest::pointsEqualTheDailyFigures() {
    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("report_sites.log"), false);
    NetworkChart* chart = NetworkOf(*window.form);
    QVERIFY(chart);

    ShowNetworkTab(*window.form);
    for (int pass = 0; pass < 2; ++pass) {
        // After the load, then after a Refresh with a narrower period and Days.
        const std::vector<DailyRow> want = kelvane::ComputeDailyFigures(*window.form->SiteList());
        QCOMPARE(static_cast<int>(want.size()), pass == 0 ? 30 : 11);
        CompareDrawn(*chart, want);
        if (QTest::currentTestFailed()) return;
        // The time axis runs over the period, as the site chart's does.
        QCOMPARE(chart->xAxis->range().lower, Key(StartEdit(*window.form)->date()));
        QCOMPARE(chart->xAxis->range().upper, Key(EndEdit(*window.form)->date().addDays(1)));

        StartEdit(*window.form)->setDate(QDate(2006, 11, 20));
        DaysSpin(*window.form)->setValue(2);
        Trigger(*window.form, "dxRefresh");
    }
    // The legend names the line, the bars and the alarm codes reported in the period.
    QStringList legend;
    for (int i = 0; i < chart->legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i));
        if (item) legend << item->plottable()->name();
    }
    QCOMPARE(legend, (QStringList{"Failed attempts", "Sites connected (%)", "HighTemp"}));

    // A period of centuries is refused: the overview empties and says why; the tree is refreshed.
    StartEdit(*window.form)->setDate(QDate(100, 1, 1));
    Trigger(*window.form, "dxRefresh");
    QVERIFY(chart->Figures().empty());
    QCOMPARE(chart->FailedBars()->data()->size(), 0);
    QCOMPARE(StatusTextOf(*window.form), QStringLiteral("The period is too long for daily figures"));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void NetworkChartTest::figuresChangedWhileHidden_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("days");
    QTest::newRow("a Refresh with a narrower period") << "refresh" << 11;
    QTest::newRow("lines appended to the followed log") << "append" << 30;
    QTest::newRow("a log added") << "add" << 30;
}

void NetworkChartTest::figuresChangedWhileHidden() {
    QFETCH(QString, change);
    QFETCH(int, days);
    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    const QString log = window.File("poll.log");
    QVERIFY(QFile::copy(Fixture("report_sites.log"), log));
    QVERIFY(window.form->LoadLog(log, false));
    NetworkChart* chart = ShowNetworkTab(*window.form);
    const std::vector<DailyRow> before = chart->Figures();
    QCOMPARE(before.size(), std::size_t{30});
    ShowSiteTab(*window.form);

    if (change == QLatin1String("refresh")) {
        StartEdit(*window.form)->setDate(QDate(2006, 11, 20));
        DaysSpin(*window.form)->setValue(2);
        Trigger(*window.form, "dxRefresh");
    } else if (change == QLatin1String("append")) {
        // A failed attempt with an alarm on a day that had none, from a site not seen before.
        Append(log,
               "*** [0012] 03/11/2006 10:00:00 Site: D:\\Logs\\Foxtrot\\\r\n"
               "Portix Error: TAPI: Couldn't connect call\r\n"
               "Unit 2 alarms: \"HIGH TEMPERATURE\"\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>(*window.form, "FollowStatus")->text().contains("(+1 attempts)"),
                                 10000);
    } else {
        QVERIFY(window.form->LoadLog(Fixture("ui_open_b.log"), true));
    }
    QCOMPARE(window.form->SiteList()->Filter().start, kelvane::FromQDate(StartEdit(*window.form)->date()));

    // With the site chart in front the overview keeps what it showed, however the list changed.
    QVERIFY(chart->Figures() == before);
    QVERIFY(chart->IsOutOfDate());
    const std::vector<DailyRow> want = kelvane::ComputeDailyFigures(*window.form->SiteList());
    QCOMPARE(static_cast<int>(want.size()), days);
    QVERIFY(want != before);

    ShowNetworkTab(*window.form);
    QVERIFY(!chart->IsOutOfDate());
    CompareDrawn(*chart, want);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(chart->xAxis->range().lower, Key(StartEdit(*window.form)->date()));
    QCOMPARE(chart->xAxis->range().upper, Key(EndEdit(*window.form)->date().addDays(1)));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void NetworkChartTest::savedWhileHiddenWithItsFiguresUpToDate() {
    // The overview's tab in front of a window that is not on the screen: saving it computes the
    // figures the chart had put off.
    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("report_sites.log"), false);
    NetworkChart* chart = ShowNetworkTab(*window.form);
    window.form->hide();
    StartEdit(*window.form)->setDate(QDate(2006, 11, 20));
    Trigger(*window.form, "dxRefresh");
    QVERIFY(chart->IsOutOfDate());

    const QString path = window.File("network.png");
    pilot.On(QStringLiteral("SaveChartDialog"), ChooseFile(path));
    Trigger(*window.form, "SaveChartAs");
    QTRY_VERIFY(QFile::exists(path));
    CompareDrawn(*chart, kelvane::ComputeDailyFigures(*window.form->SiteList()));
    if (QTest::currentTestFailed()) return;
    QCOMPARE(chart->Figures().size(), std::size_t{11});
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void NetworkChartTest::hoverReadout_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("a failed attempt and its alarm")
        << QDate(2006, 11, 10) << "10/11/2006 0 of 1 sites connected, 1 failed attempts, 1 MAINS FAILURE";
    QTest::newRow("an alarm and a trip")
        << QDate(2006, 11, 15) << "15/11/2006 1 of 1 sites connected, 0 failed attempts, 1 SENSOR FAILURE";
    QTest::newRow("no alarm") << QDate(2006, 11, 28)
                              << "28/11/2006 1 of 1 sites connected, 0 failed attempts";
    QTest::newRow("no attempt") << QDate(2006, 11, 3)
                                << "03/11/2006 0 of 0 sites connected, 0 failed attempts";
}

void NetworkChartTest::hoverReadout() {
    QFETCH(QDate, day);
    QFETCH(QString, text);
    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("report_sites.log"), false);
    NetworkChart* chart = ShowNetworkTab(*window.form);
    const QPoint target = DayPoint(*chart, day);
    QVERIFY2(chart->rect().contains(target),
             qPrintable(QStringLiteral("%1,%2").arg(target.x()).arg(target.y())));
    QTest::mouseMove(chart, chart->rect().topLeft() + QPoint(2, 2));
    QTest::mouseMove(chart, target);
    QCOMPARE(StatusTextOf(*window.form), text);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void NetworkChartTest::readoutGroupsDigits() {
    NetworkChart chart(kelvane::LocaleFromQLocale(QLocale::system()));
    DailyRow row{.day = kelvane::FromQDate(QDate(2006, 11, 17)),
                 .sitesPolled = 2000,
                 .sitesConnected = 1912,
                 .failedAttempts = 88};
    row.alarmUnits[2] = 14;  // the lowest code among equals
    row.alarmUnits[3] = 14;
    row.alarmUnits[5] = 13;
    chart.SetFigures({row}, kelvane::DateFilter{row.day, row.day, 0});
    QCOMPARE(chart.DayText(0),
             QStringLiteral("17/11/2006 1,912 of 2,000 sites connected, 88 failed attempts, "
                            "14 LOW TEMPERATURE"));
    row.alarmUnits[3] = 15;
    chart.SetFigures({row}, kelvane::DateFilter{row.day, row.day, 0});
    QCOMPARE(chart.DayText(0),
             QStringLiteral("17/11/2006 1,912 of 2,000 sites connected, 88 failed attempts, "
                            "15 HIGH TEMPERATURE"));
}

void NetworkChartTest::doubleClickShowsThatDay() {
    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("report_sites.log"), false);
    QCOMPARE(SiteRow(*window.form, "Alpha").siblingAtColumn(3).data().toString(), QStringLiteral("4"));
    NetworkChart* chart = ShowNetworkTab(*window.form);

    const QDate day(2006, 11, 27);
    QTest::mouseDClick(chart, Qt::LeftButton, {}, DayPoint(*chart, day));
    QCOMPARE(StartEdit(*window.form)->date(), day);
    QCOMPARE(EndEdit(*window.form)->date(), day);
    QCOMPARE(DaysSpin(*window.form)->value(), 0);
    // Refreshed: the tree counts that day only, and the overview shows it alone.
    QCOMPARE(SiteRow(*window.form, "Alpha").siblingAtColumn(3).data().toString(), QStringLiteral("1"));
    QCOMPARE(window.form->SiteList()->Filter(),
             (kelvane::DateFilter{kelvane::FromQDate(day), kelvane::FromQDate(day), 0}));
    QCOMPARE(chart->Figures().size(), std::size_t{1});
    QCOMPARE(chart->Figures().front().successfulAttempts, qint64{1});
    // Outside the period nothing changes.
    QTest::mouseDClick(chart, Qt::LeftButton, {},
                       QPoint(chart->axisRect()->left() - 5, chart->axisRect()->rect().center().y()));
    QCOMPARE(StartEdit(*window.form)->date(), day);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void NetworkChartTest::saveChartAsSavesTheTabShown() {
    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("report_sites.log"), false);
    NetworkChart* chart = ShowNetworkTab(*window.form);
    const QString path = window.File("network.png");
    pilot.On(QStringLiteral("SaveChartDialog"), ChooseFile(path));
    Trigger(*window.form, "SaveChartAs");
    QTRY_VERIFY(QFile::exists(path));
    const QImage saved(path);
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             chart->toPixmap().toImage().convertToFormat(QImage::Format_RGB32));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<NetworkChartTest>(argc, argv); }

#include "test_network_chart.moc"
