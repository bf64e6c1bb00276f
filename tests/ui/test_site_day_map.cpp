// Window tests of the sites-by-days map: its cells read from the drawn image for a fixture, in the
// tree's order (and again after the tree is sorted), the hover readout, a click that focuses the site
// and zooms its chart to the day, rows narrower than a pixel merged to the worst, and a followed
// append drawn.

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "ChartReading.h"
#include "SiteDayChart.h"
#include "SiteDayLayer.h"
#include "WindowHarness.h"
#include "model/SiteDayMap.h"

using kelvane::DayCell;
using kelvane::DayState;
using kelvane::SiteDayChart;
using kelvane::SiteDayLayer;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

const QDate kNov17(2006, 11, 17);
const QDate kNov20(2006, 11, 20);

SiteDayChart* ShowMapTab(const TForm1& form) {
    auto* tabs = Find<QTabWidget>(form, "ChartTabs");
    auto* map = Find<SiteDayChart>(form, "SiteDayChart");
    tabs->setCurrentWidget(map);
    map->replot();
    QCoreApplication::processEvents();
    return map;
}

// The middle of the cell of a row shown and a day of the period, in the chart's pixels.
QPoint CellPoint(const SiteDayChart& map, int row, int day) {
    const double key = SiteDayChart::DayKey(map.Map().FirstDay() + day + 0.5);
    return QPoint(qRound(map.xAxis->coordToPixel(key)), qRound(map.yAxis->coordToPixel(row + 0.5)));
}

// Each row of the drawn map as a letter per day, read from the image's pixels: '.' not polled, 'g'
// every attempt connected, 'y' some failed, 'r' none connected; upper case with alarms.
QStringList DrawnRows(SiteDayChart& map, int rows, int days) {
    const QImage image = map.grab().toImage();
    QStringList drawn;
    for (int r = 0; r < rows; ++r) {
        QString row;
        for (int d = 0; d < days; ++d) {
            const QRgb pixel = image.pixel(CellPoint(map, r, d));
            QChar letter = QLatin1Char('?');
            for (int cell = 0; cell < kelvane::kDayCellValues; ++cell) {
                if (SiteDayLayer::CellColour(static_cast<DayCell>(cell)).rgb() != pixel) continue;
                const char letters[] = "ggyyrr..";
                letter = QLatin1Char(kelvane::HasAlarms(static_cast<DayCell>(cell)) && letters[cell] != '.'
                                         ? static_cast<char>(letters[cell] - 'a' + 'A')
                                         : letters[cell]);
            }
            row += letter;
        }
        drawn << row;
    }
    return drawn;
}

}  // namespace

class SiteDayMapTest : public QObject {
    Q_OBJECT

private slots:
    void cellsDrawnInTheTreesOrder();
    void hoverReadsTheCell();
    void clickFocusesTheSiteOnThatDay();
    void rowsNarrowerThanAPixelShowTheWorst();
    void followedAppendIsDrawn();
};

void SiteDayMapTest::cellsDrawnInTheTreesOrder() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    QVERIFY(window.Show());
    QVERIFY(window.form->LoadLog(Fixture("attention_window.log"), false));
    TreeOf(*window.form)->sortByColumn(0, Qt::AscendingOrder);
    SiteDayChart* map = ShowMapTab(*window.form);
    QCOMPARE(map->Map().DayCount(), 4);

    QCOMPARE(DrawnRows(*map, 5, 4), (QStringList{"Yggg", "yrr.", ".rr.", "...y", "...G"}));
    // Sorted the other way in the tree, the rows follow.
    TreeOf(*window.form)->sortByColumn(0, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    QCOMPARE(DrawnRows(*map, 5, 4), (QStringList{"...G", "...y", ".rr.", "yrr.", "Yggg"}));
    // A search narrows the map as it narrows the tree.
    TreeOf(*window.form)->parentWidget()->findChild<QLineEdit*>()->setText(QStringLiteral("o"));
    QCoreApplication::processEvents();
    QCOMPARE(map->RowOrder().size(), std::size_t{2});  // Bravo, Echo
    QCOMPARE(DrawnRows(*map, 2, 4), (QStringList{"...G", "yrr."}));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void SiteDayMapTest::hoverReadsTheCell() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    QVERIFY(window.Show());
    QVERIFY(window.form->LoadLog(Fixture("attention_window.log"), false));
    TreeOf(*window.form)->sortByColumn(0, Qt::AscendingOrder);
    SiteDayChart* map = ShowMapTab(*window.form);
    const struct {
        int row, day;
        const char* text;
    } cases[] = {
        {0, 0, "Alpha 17/11/2006: 3 of 4 attempts connected, 2 alarms (SENSOR VARIANCE)"},
        {0, 1, "Alpha 18/11/2006: 1 of 1 attempts connected"},
        {1, 1, "Bravo 18/11/2006: 0 of 1 attempts connected"},
        {2, 0, "Charlie 17/11/2006: not polled"},
        {4, 3, "Echo 20/11/2006: 1 of 1 attempts connected, 1 alarm (SENSOR VARIANCE)"},
    };
    for (const auto& c : cases) {
        QTest::mouseMove(map, CellPoint(*map, c.row, c.day));
        QCOMPARE(StatusTextOf(*window.form), QLatin1String(c.text));
    }
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void SiteDayMapTest::clickFocusesTheSiteOnThatDay() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    QVERIFY(window.Show());
    QVERIFY(window.form->LoadLog(Fixture("attention_window.log"), false));
    TreeOf(*window.form)->sortByColumn(0, Qt::AscendingOrder);
    SiteDayChart* map = ShowMapTab(*window.form);
    QTest::mouseClick(map, Qt::LeftButton, {}, CellPoint(*map, 1, 2));  // Bravo on the 19th

    QCOMPARE(TreeOf(*window.form)->currentIndex().data().toString(), QStringLiteral("Bravo"));
    QCOMPARE(Find<QTabWidget>(*window.form, "ChartTabs")->currentWidget(),
             static_cast<QWidget*>(window.Chart()));
    QCOMPARE(QString::fromStdString(window.Chart()->PlottedSite()->Name), QStringLiteral("Bravo"));
    QCOMPARE(window.Chart()->xAxis->range().lower, Key(QDate(2006, 11, 19)));
    QCOMPARE(window.Chart()->xAxis->range().upper, Key(QDate(2006, 11, 20)));

    // A drag is no click: it moves the map and chooses nothing.
    ShowMapTab(*window.form);
    const QPoint from = CellPoint(*map, 3, 1);
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    QTest::mouseMove(map, from + QPoint(40, 0));
    QTest::mouseRelease(map, Qt::LeftButton, {}, from + QPoint(40, 0));
    QCOMPARE(TreeOf(*window.form)->currentIndex().data().toString(), QStringLiteral("Bravo"));
    QCOMPARE(Find<QTabWidget>(*window.form, "ChartTabs")->currentWidget(), static_cast<QWidget*>(map));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void SiteDayMapTest::rowsNarrowerThanAPixelShowTheWorst() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov17, 0);
    QVERIFY(window.Show());
    // 3,000 sites that all connected, and one among them, in the middle, that did not.
    QByteArray text;
    for (int s = 0; s < 3000; ++s) {
        text += QStringLiteral("*** [0001] 17/11/2006 08:00:00 Site: D:\\Logs\\S%1\\\r\n")
                    .arg(s, 4, 10, QLatin1Char('0'))
                    .toLatin1();
        text += s == 1500 ? "Portix Error: TAPI: Couldn't connect call\r\n" : "Online: 60\r\n";
    }
    const QString log = window.File("many.log");
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(window.form->LoadLog(log, false));
    TreeOf(*window.form)->sortByColumn(0, Qt::AscendingOrder);
    SiteDayChart* map = ShowMapTab(*window.form);
    QVERIFY(map->axisRect()->height() < 1500);

    // Every pixel row down the day's column is green but the one holding S1500, which is red.
    const QImage image = map->grab().toImage();
    const QRect area = map->axisRect()->rect();
    const int x = area.center().x();
    const int redRow = qFloor(map->yAxis->coordToPixel(1500.5));
    // (The last pixel row lies under the time axis's line.)
    for (int y = area.top(); y < area.bottom(); ++y) {
        const DayState want = y == redRow ? DayState::NoneConnected : DayState::AllConnected;
        QVERIFY2(
            QColor(image.pixel(x, y)) == SiteDayLayer::CellColour(kelvane::MakeDayCell(want, false)),
            qPrintable(QStringLiteral("pixel row %1 of %2 to %3").arg(y).arg(area.top()).arg(area.bottom())));
    }
    // The readout and a click name the worst site of the pixel.
    QTest::mouseMove(map, QPoint(x, redRow));
    QCOMPARE(StatusTextOf(*window.form), QStringLiteral("S1500 17/11/2006: 0 of 1 attempts connected"));
    // Zoomed in on the rows (Ctrl+wheel), each row gets pixels of its own again.
    const double anchor = map->yAxis->pixelToCoord(redRow);
    for (int i = 0; i < 25; ++i) {
        QWheelEvent wheel(QPointF(x, redRow), map->mapToGlobal(QPointF(x, redRow)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(map, &wheel);
    }
    const double pixelsPerRow = map->axisRect()->height() / map->yAxis->range().size();
    QVERIFY2(pixelsPerRow > 4, qPrintable(QString::number(pixelsPerRow)));
    // The row under the pointer stays under it, and the time axis did not move.
    QVERIFY(std::abs(map->yAxis->pixelToCoord(redRow) - anchor) < 1e-6);
    QCOMPARE(map->xAxis->range().lower, Key(kNov17));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void SiteDayMapTest::followedAppendIsDrawn() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    QVERIFY(window.Show());
    const QString log = window.File("poll.log");
    QVERIFY(QFile::copy(Fixture("attention_window.log"), log));
    QVERIFY(window.form->LoadLog(log, false));
    TreeOf(*window.form)->sortByColumn(0, Qt::AscendingOrder);
    SiteDayChart* map = ShowMapTab(*window.form);
    QCOMPARE(DrawnRows(*map, 1, 4), QStringList{"Yggg"});
    QFile file(log);
    QVERIFY(file.open(QIODevice::Append));
    file.write(
        "*** [0018] 20/11/2006 21:00:00 Site: D:\\Logs\\Alpha\\\r\nPortix Error: TAPI: Couldn't connect "
        "call\r\n");
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(DrawnRows(*map, 1, 4), QStringList{"Yggy"}, 10000);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<SiteDayMapTest>(argc, argv); }

#include "test_site_day_map.moc"
