// Window tests of moving along the chart's time axis: the wheel zooms around the pointer, dragging
// pans, Home and a double-click go back to the filter period, which the axis shows before any row
// is focused; tick labels at whole days or hours never repeat; row 0's markers stay inside the plot;
// the hover readout reads right when zoomed.

#include <QApplication>
#include <QDateEdit>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <cmath>

#include "ChartNavigator.h"
#include "ChartReading.h"
#include "ConnectionChart.h"
#include "MainForm.h"
#include "MarkerRowGraph.h"
#include "WindowHarness.h"

using kelvane::ConnectionChart;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

QString RangeText(const QCPRange& range) {
    return PointTime(range.lower) + QStringLiteral(" to ") + PointTime(range.upper);
}

// The pixel column of a time on the chart, as the mouse would hit it.
QPoint PointAt(const ConnectionChart& chart, const QDateTime& when, double row = 8) {
    return {qRound(chart.xAxis->coordToPixel(Key(when))), qRound(chart.yAxis->coordToPixel(row))};
}

// Turns the mouse wheel over a point of the chart: positive notches away from the user.
void Wheel(ConnectionChart& chart, const QPoint& at, int notches) {
    QWheelEvent event(QPointF(at), QPointF(chart.mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &event);
}

void Drag(ConnectionChart& chart, const QPoint& from, const QPoint& to) {
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(&chart, (from + to) / 2);
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
}

// A window on chart_site.log with North focused over 1 to 5 November.
struct FocusedWindow : Window {
    FocusedWindow(const QDate& start = kStart, const QDate& end = kEnd) : Window(start, end, 0) {}
    bool Open() {
        if (!Show()) return false;
        form->LoadLog(Fixture("chart_site.log"), false);
        TreeOf(*form)->setCurrentIndex(Row(*form, QStringLiteral("North")));
        Chart()->replot();
        return Chart()->HasRow();
    }
};

}  // namespace

class ChartNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void gestures_data();
    void gestures();
    void zoomStopsAtAnHour();
    void periodShownBeforeFocus();
    void tickLabelsNeverRepeat_data();
    void tickLabelsNeverRepeat();
    void rowZeroMarkersInsidePlot();
    void readoutWhenZoomed_data();
    void readoutWhenZoomed();
};

void ChartNavigationTest::gestures_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QDateTime>("lower");
    QTest::addColumn<QDateTime>("upper");

    // The period: 1 November 00:00 to 6 November 00:00. A notch away scales the span by 0.8 and
    // keeps the time under the pointer; a notch toward the user by 1 / 0.8.
    QTest::newRow("wheel away, one notch")
        << "wheel" << At(2, 11, 12) << 1 << At(1, 11, 7, 12) << At(5, 11, 7, 12);
    QTest::newRow("wheel away, two notches")
        << "wheel" << At(3, 11, 12) << 2 << At(1, 11, 21, 36) << At(5, 11, 2, 24);
    QTest::newRow("wheel toward, one notch")
        << "wheel" << At(4, 11, 0) << -1 << At(31, 10, 6) << At(6, 11, 12);
    QTest::newRow("wheel at the period's start")
        << "wheel" << At(1, 11, 0) << 1 << At(1, 11, 0) << At(5, 11, 0);
    QTest::newRow("drag a day later") << "drag" << At(3, 11, 12) << 0 << At(31, 10, 0) << At(5, 11, 0);
    QTest::newRow("Home after zoom and drag") << "Home" << At(2, 11, 12) << 3 << At(1, 11, 0) << At(6, 11, 0);
    QTest::newRow("double-click after zoom and drag")
        << "double-click" << At(2, 11, 12) << 3 << At(1, 11, 0) << At(6, 11, 0);
    QTest::newRow("+ zooms around the middle") << "+" << At(3, 11, 12) << 0 << At(1, 11, 12) << At(5, 11, 12);
    QTest::newRow("- zooms out around the middle")
        << "-" << At(3, 11, 12) << 0 << At(31, 10, 9) << At(6, 11, 15);
    QTest::newRow("Left pans a tenth earlier")
        << "Left" << At(3, 11, 12) << 0 << At(31, 10, 12) << At(5, 11, 12);
    QTest::newRow("Right pans a tenth later")
        << "Right" << At(3, 11, 12) << 0 << At(1, 11, 12) << At(6, 11, 12);
}

void ChartNavigationTest::gestures() {
    QFETCH(QString, gesture);
    QFETCH(QDateTime, at);
    QFETCH(int, notches);
    QFETCH(QDateTime, lower);
    QFETCH(QDateTime, upper);

    ModalAnswerer pilot;
    FocusedWindow window;
    QVERIFY(window.Open());
    ConnectionChart& chart = *window.Chart();
    const double pixelSeconds = chart.xAxis->range().size() / chart.axisRect()->width();
    const QPoint pointer = PointAt(chart, at);
    const double underPointer = chart.xAxis->pixelToCoord(pointer.x());

    if (gesture == QLatin1String("wheel")) {
        Wheel(chart, pointer, notches);
        QVERIFY2(qAbs(chart.xAxis->pixelToCoord(pointer.x()) - underPointer) < 1.0,
                 "the time under the pointer moved");
    } else if (gesture == QLatin1String("drag")) {
        Drag(chart, pointer, PointAt(chart, at.addDays(1), 11));
    } else if (gesture == QLatin1String("Home") || gesture == QLatin1String("double-click")) {
        Wheel(chart, pointer, notches);
        Drag(chart, pointer, PointAt(chart, at.addSecs(3600)));
        QVERIFY(chart.xAxis->range().lower != Key(kStart));
        if (gesture == QLatin1String("Home")) {
            QTest::keyClick(&chart, Qt::Key_Home);
        } else {
            QTest::mouseDClick(&chart, Qt::LeftButton, {}, pointer);
        }
    } else {
        const Qt::Key key = gesture == QLatin1String("+")      ? Qt::Key_Plus
                            : gesture == QLatin1String("-")    ? Qt::Key_Minus
                            : gesture == QLatin1String("Left") ? Qt::Key_Left
                                                               : Qt::Key_Right;
        QTest::keyClick(&chart, key);
    }

    // Within a pixel or two of the times stated: the mouse points at whole pixels.
    const QCPRange range = chart.xAxis->range();
    const bool exact = gesture == QLatin1String("Home") || gesture == QLatin1String("double-click") ||
                       gesture == QLatin1String("Left") || gesture == QLatin1String("Right");
    const double tolerance = exact ? 0.001 : 2 * pixelSeconds;
    QVERIFY2(qAbs(range.lower - Key(lower)) <= tolerance && qAbs(range.upper - Key(upper)) <= tolerance,
             qPrintable(RangeText(range)));
    // The rows never move.
    QCOMPARE(chart.yAxis->range().lower, ConnectionChart::kRowAxisTop);
    QCOMPARE(chart.yAxis->range().upper, 17.0);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartNavigationTest::zoomStopsAtAnHour() {
    FocusedWindow window;
    QVERIFY(window.Open());
    ConnectionChart& chart = *window.Chart();
    Wheel(chart, PointAt(chart, At(2, 11, 9)), 60);
    QCOMPARE(chart.xAxis->range().size(), 3600.0);
    QVERIFY2(chart.xAxis->range().contains(Key(At(2, 11, 9))), qPrintable(RangeText(chart.xAxis->range())));
    // Zooming out from there comes back past the period.
    Wheel(chart, PointAt(chart, At(2, 11, 9)), -60);
    QVERIFY(chart.xAxis->range().size() > 5 * 86400.0);
}

void ChartNavigationTest::periodShownBeforeFocus() {
    ModalAnswerer pilot;  // a reversed period before any focus is no error
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    ConnectionChart& chart = *window.Chart();
    const auto expect = [&chart](const QDate& start, const QDate& end) {
        const QCPRange range = chart.xAxis->range();
        return range.lower == Key(start) && range.upper == Key(end.addDays(1));
    };
    // Before anything is loaded, after the load and after a Refresh with other dates.
    QVERIFY2(expect(kStart, kEnd), qPrintable(RangeText(chart.xAxis->range())));
    QVERIFY(chart.xAxis->tickVectorLabels().contains(QStringLiteral("01/11")));
    window.form->LoadLog(Fixture("chart_site.log"), false);
    QVERIFY2(expect(kStart, kEnd), qPrintable(RangeText(chart.xAxis->range())));
    StartEdit(*window.form)->setDate(QDate(2006, 10, 20));
    EndEdit(*window.form)->setDate(QDate(2006, 10, 31));
    TriggerNow(*window.form, "dxRefresh");
    QVERIFY2(expect(QDate(2006, 10, 20), QDate(2006, 10, 31)), qPrintable(RangeText(chart.xAxis->range())));
    StartEdit(*window.form)->setDate(QDate(2006, 11, 10));
    TriggerNow(*window.form, "dxRefresh");
    QVERIFY2(expect(QDate(2006, 10, 20), QDate(2006, 10, 31)), qPrintable(RangeText(chart.xAxis->range())));

    // Once a row is shown, a Refresh leaves the axis alone, but Home goes to the new period.
    StartEdit(*window.form)->setDate(kStart);
    EndEdit(*window.form)->setDate(kEnd);
    TriggerNow(*window.form, "dxRefresh");
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    EndEdit(*window.form)->setDate(QDate(2006, 11, 2));
    TriggerNow(*window.form, "dxRefresh");
    QVERIFY2(expect(kStart, kEnd), qPrintable(RangeText(chart.xAxis->range())));
    QTest::keyClick(&chart, Qt::Key_Home);
    QVERIFY2(expect(kStart, QDate(2006, 11, 2)), qPrintable(RangeText(chart.xAxis->range())));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartNavigationTest::tickLabelsNeverRepeat_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("notches");       // wheel notches in at the middle first
    QTest::addColumn<double>("wholeUnit");  // every tick falls on a whole one of these (seconds)

    QTest::newRow("1 day") << QDate(2006, 11, 3) << QDate(2006, 11, 3) << 0 << 3600.0;
    QTest::newRow("3 days") << QDate(2006, 11, 1) << QDate(2006, 11, 3) << 0 << 3600.0;
    QTest::newRow("2 weeks") << QDate(2006, 11, 1) << QDate(2006, 11, 14) << 0 << 86400.0;
    QTest::newRow("a year") << QDate(2006, 1, 1) << QDate(2006, 12, 31) << 0 << 86400.0;
    QTest::newRow("ten years") << QDate(1997, 1, 1) << QDate(2006, 12, 31) << 0 << 86400.0;
    QTest::newRow("zoomed to about 2 hours") << QDate(2006, 11, 3) << QDate(2006, 11, 3) << 11 << 300.0;
}

void ChartNavigationTest::tickLabelsNeverRepeat() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, notches);
    QFETCH(double, wholeUnit);

    FocusedWindow window(start, end);
    QVERIFY(window.Open());
    ConnectionChart& chart = *window.Chart();
    if (notches) Wheel(chart, chart.axisRect()->rect().center(), notches);
    chart.replot();

    const QVector<double> ticks = chart.xAxis->tickVector();
    const QVector<QString> labels = chart.xAxis->tickVectorLabels();
    const QString shown = QStringList(labels.begin(), labels.end()).join(QLatin1Char(' '));
    QVERIFY2(labels.size() >= 3, qPrintable(shown));
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        QVERIFY2(std::fmod(ticks[i], wholeUnit) == 0, qPrintable(PointTime(ticks[i])));
        if (i > 0) QVERIFY2(labels[i] != labels[i - 1], qPrintable(shown));
        // A label with a date is that tick's day; one with a time, that tick's time.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(ticks[i]), Qt::UTC);
        const QString expected = labels[i].contains(QLatin1Char(':')) ? when.toString(QStringLiteral("hh:mm"))
                                 : labels[i].size() == 4              ? when.toString(QStringLiteral("yyyy"))
                                                         : when.toString(QStringLiteral("dd/MM"));
        QCOMPARE(labels[i], expected);
    }
}

void ChartNavigationTest::rowZeroMarkersInsidePlot() {
    FocusedWindow window;
    QVERIFY(window.Open());
    ConnectionChart& chart = *window.Chart();
    const QRect plot = chart.axisRect()->rect();
    const int half = kelvane::MarkerRowGraph::kMarkerSize / 2;
    for (const double row : {0.0, 16.0}) {
        const int y = qRound(chart.yAxis->coordToPixel(row));
        QVERIFY2(plot.top() <= y - half && y + half <= plot.bottom(),
                 qPrintable(QStringLiteral("row %1 at %2, plot %3 to %4")
                                .arg(row)
                                .arg(y)
                                .arg(plot.top())
                                .arg(plot.bottom())));
    }
    // Drawn: the red of the attempt of 1 November 09:00 fills its marker's top line inside the plot.
    const QImage image = chart.grab().toImage();
    const QPoint marker = PointAt(chart, At(1, 11, 9), 0);
    QCOMPARE(QColor(image.pixel(marker.x(), marker.y() - half + 1)), QColor(Qt::red));
}

void ChartNavigationTest::readoutWhenZoomed_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("attempt with link errors")
        << At(2, 11, 9) << 0.2 << " \"No connection\",\"Link user abort\"";
    QTest::newRow("row 0 half an hour later") << At(2, 11, 9, 30) << 0.2 << "";
    QTest::newRow("alarm row") << At(2, 11, 9, 40) << 3.6 << "  HIGH TEMPERATURE";
}

void ChartNavigationTest::readoutWhenZoomed() {
    QFETCH(QDateTime, when);
    QFETCH(double, y);
    QFETCH(QString, suffix);

    ModalAnswerer pilot;
    FocusedWindow window;
    QVERIFY(window.Open());
    ConnectionChart& chart = *window.Chart();
    // Zoomed to a few hours around 2 November 09:00, then dragged a little.
    Wheel(chart, PointAt(chart, At(2, 11, 9)), 14);
    QVERIFY(chart.xAxis->range().size() < 6 * 3600.0);
    Drag(chart, PointAt(chart, At(2, 11, 9)), PointAt(chart, At(2, 11, 9)) + QPoint(40, 0));

    QString note;
    const QString text = HoverAt(*window.form, when, y, note);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    QCOMPARE(text, ShortDate(when.date()) + suffix);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<ChartNavigationTest>(argc, argv); }

#include "test_chart_navigation.moc"
