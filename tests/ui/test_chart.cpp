// Window tests of the connection chart: its points and axes for the focused row, panning, what a
// load does to it, the hover readout in the status bar, and printing on one page.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>
#include <map>

#include "ChartReading.h"
#include "ConnectionChart.h"
#include "DecodedText.h"
#include "ExportForm.h"
#include "ExportForm2.h"
#include "MainForm.h"
#include "QtLocale.h"
#include "SiteTreeModel.h"
#include "WindowHarness.h"
#include "reports/ConnReport.h"
#include "reports/ReportWriter.h"
#include "reports/SiteReport.h"

using kelvane::ConnectionChart;
using kelvane::TForm1;
using namespace kelvane::uitest;

// Drives the real main window through a chart test log and checks what the connection chart then
// holds, shows and prints. Qt Test runs a slot once per row of its same-named _data slot, and each
// run builds its own ModalAnswerer and Window, so nothing carries over between rows. The usual
// order is fixed: show the window, load the log, focus a tree row, then read the chart, because
// the focus change is what fills it. Tests that turn times into pixels also replot first. Each run
// ends by failing on any message box that had no prepared answer.
class ChartTest : public QObject {
    Q_OBJECT

private slots:
    // The chart
    void chartPoints_data();
    void chartPoints();
    void axisRange_data();
    void axisRange();
    void startAfterEndReported_data();
    void startAfterEndReported();
    void startDayAfterEndIsNoError();
    void refreshLeavesChartUntilFocusChanges();
    void dragPansSideways();
    void loadKeepsOrClearsChart_data();
    void loadKeepsOrClearsChart();
    void hoverReadout_data();
    void hoverReadout();
    void printOnePage_data();
    void printOnePage();
};

// ---------------------------------------------------------------------------------------------
// The chart

void ChartTest::chartPoints_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("status");
    // Each text gives the row number, the series name, a colour for connection attempts only, and
    // the time. The list is compared in order: by row, then red before white, then by time,
    // whatever the order in the log.
    QTest::addColumn<QStringList>("points");

    // North's attempts stand in the log out of time order; 4 November has no online line, so it
    // failed without a link error; 5 November had a link error that does not spoil a connection;
    // unit 3's trip is never plotted.
    QTest::newRow("site")
        << "North"
        << "North"
        << QStringList{
               "row 0 Connection red 25/10/2006 09:00",   "row 0 Connection red 01/11/2006 09:00",
               "row 0 Connection red 05/11/2006 09:00",   "row 0 Connection white 02/11/2006 09:00",
               "row 0 Connection white 03/11/2006 09:00", "row 0 Connection white 04/11/2006 09:00",
               "row 1 Sensor 01/11/2006 09:00",           "row 2 Variance 25/10/2006 09:00",
               "row 4 HighTemp 01/11/2006 09:00",         "row 9 Mains 05/11/2006 09:00",
           };
    // One event carrying two alarm codes must give two points at the same time, one on each code's
    // row. A unit row brings no Connection points, since attempts belong to the site.
    QTest::newRow("unit with two codes in one event")
        << "North/2"
        << "2" << QStringList{"row 1 Sensor 01/11/2006 09:00", "row 4 HighTemp 01/11/2006 09:00"};
    // The point of 25 October lies before the period of 1 to 5 November and is still expected: the
    // period sets the axis and does not filter the points.
    QTest::newRow("unit with events inside and before the period")
        << "North/3"
        << "3" << QStringList{"row 2 Variance 25/10/2006 09:00", "row 9 Mains 05/11/2006 09:00"};
    // Row 16 is the highest alarm row, so this catches a series loop that stops one short.
    QTest::newRow("site with the last alarm code")
        << "South"
        << "South" << QStringList{"row 0 Connection red 02/11/2006 12:00", "row 16 Reset 02/11/2006 12:00"};
}

void ChartTest::chartPoints() {
    QFETCH(QString, row);
    QFETCH(QString, status);
    QFETCH(QStringList, points);

    // Declared before the window so that it is destroyed after it and can still take boxes that
    // appear while the window closes.
    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);

    // Another row first: every change replaces the chart's content.
    const QString other =
        row.startsWith(QLatin1String("South")) ? QStringLiteral("North") : QStringLiteral("South");
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, other));
    const QModelIndex index = Row(*window.form, row);
    QVERIFY(index.isValid());
    TreeOf(*window.form)->setCurrentIndex(index);

    // For North this is six attempts plus the alarms of its units: Sensor and HighTemp from unit
    // 2, Variance and Mains from unit 3, ten points in all. Points left over from the row focused
    // before would make the list longer.
    QCOMPARE(ChartPoints(*window.Chart()), points);
    QCOMPARE(StatusTextOf(*window.form), status);
    const bool unitRow = row.contains(QLatin1Char('/'));
    QCOMPARE(TreeOf(*window.form)->currentIndex(), index);
    // The cast is unchecked, so it holds only while the tree shows the SiteTreeModel directly. A
    // proxy model put in between would make the next call undefined.
    const auto* model = static_cast<const kelvane::SiteTreeModel*>(TreeOf(*window.form)->model());
    QCOMPARE(model->UnitOf(index) != nullptr, unitRow);
    // All 17 series are listed whichever row is focused, even those without points. Their order is
    // the row order: Connection is row 0, HighTemp row 4, Reset row 16.
    QCOMPARE(LegendTexts(*window.Chart()),
             (QStringList{"Connection", "Sensor", "Variance", "LowTemp", "HighTemp", "NoSens", "Trip", "Feed",
                          "Water", "Mains", "Output", "Override", "System", "Timeout", "Battery", "Network",
                          "Reset"}));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartTest::axisRange_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("row");

    QTest::newRow("site") << kStart << kEnd << 0 << "North";
    QTest::newRow("unit") << kStart << kEnd << 0 << "North/3";
    // A days value of 2 goes into the filter here, yet the axis must still span the full 1 to 5
    // November.
    QTest::newRow("days do not narrow the axis") << kStart << kEnd << 2 << "South";
    // With equal dates the axis still has width: from 3 November 00:00 to 4 November 00:00,
    // because the end day counts in full.
    QTest::newRow("one day") << QDate(2006, 11, 3) << QDate(2006, 11, 3) << 0 << "North";
    // No point falls in this period, so an axis that stretched or moved to fit its data would fail
    // here.
    QTest::newRow("period after every point") << QDate(2007, 2, 1) << QDate(2007, 3, 31) << 0 << "North";
}

void ChartTest::axisRange() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, days);
    QFETCH(QString, row);

    ModalAnswerer pilot;
    Window window(start, end, days);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, row));

    // From the Start date to the day after the End date.
    const QCPRange time = window.Chart()->xAxis->range();
    // QCOMPARE on doubles allows a relative difference of about 1e-12. For axis values near 1.16e9
    // seconds that is about a millisecond, so an error of one second is still caught.
    QCOMPARE(time.lower, Key(start));
    QCOMPARE(time.upper, Key(end.addDays(1)));
    // Rows 0 to 17, row 0 at the top with half a row of room above it for its markers.
    QCOMPARE(window.Chart()->yAxis->range().lower, ConnectionChart::kRowAxisTop);
    QCOMPARE(window.Chart()->yAxis->range().upper, 17.0);
    // The axis lower bound appears at the top only because the axis is reversed. Without this flag
    // the two bounds above would still match while the chart stood upside down.
    QVERIFY(window.Chart()->yAxis->rangeReversed());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartTest::startAfterEndReported_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("status");
    // The counts are those of the chartPoints cases for the same rows: ten for North, two for its
    // unit 2.
    QTest::addColumn<int>("pointCount");

    QTest::newRow("site") << "North"
                          << "North" << 10;
    QTest::newRow("unit") << "North/2"
                          << "2" << 2;
}

void ChartTest::startAfterEndReported() {
    QFETCH(QString, row);
    QFETCH(QString, status);
    QFETCH(int, pointCount);

    ModalAnswerer pilot;
    // The answer has to be in place before the click below, because the error box opens while that
    // click is being handled.
    pilot.On(QStringLiteral("ErrorDisplay"), PressOk());
    // Start 10 November, End 4 November: the period runs backwards from 10 to 5 November.
    Window window(QDate(2006, 11, 10), QDate(2006, 11, 4), 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);

    // Focused by the user's click, so that the error takes the application's way to the display.
    QTreeView* tree = TreeOf(*window.form);
    const QModelIndex index = Row(*window.form, row);
    QVERIFY(index.isValid());
    tree->scrollTo(index);  // opens the site of a unit row
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the tree
    // widget itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());

    QCOMPARE(tree->currentIndex(), index);
    // Checked before first() is used, which needs a non-empty list. QCOMPARE leaves the test on
    // failure, so the lines below can rely on exactly one box.
    QCOMPARE(static_cast<int>(pilot.boxes.size()), 1);
    QCOMPARE(pilot.boxes.first().name, QStringLiteral("ErrorDisplay"));
    QCOMPARE(pilot.boxes.first().text, QStringLiteral("Axis Minimum Value must be <= Maximum"));
    QCOMPARE(pilot.boxes.first().icon, QMessageBox::Critical);
    // The error concerns only the axis: the row's points and the status text must be there all the
    // same.
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), pointCount);
    QCOMPARE(StatusTextOf(*window.form), status);
    const QCPRange time = window.Chart()->xAxis->range();
    // The end of the period was taken, 4 November plus one day, but the start was refused, so the
    // lower bound stays at time 0, which is 30 December 1899.
    QCOMPARE(time.lower, ConnectionChart::ToAxis(0));
    QCOMPARE(time.upper, Key(QDate(2006, 11, 5)));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartTest::startDayAfterEndIsNoError() {
    // Start 6 November, End 5 November: the period starts and ends at the start of 6 November.
    ModalAnswerer pilot;  // no answer for the error display: a box would fail the test
    Window window(QDate(2006, 11, 6), kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    // The row is focused from code here, so an exception thrown while the chart fills can come
    // back through this call. Catching it makes it a failure that shows the exception's text.
    try {
        TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }

    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), 10);
    // The axis stands at that moment, not at 30 December 1899.
    const double moment = Key(QDate(2006, 11, 6));
    const QCPRange time = window.Chart()->xAxis->range();
    // Both ends of the period fall on the same moment, and an axis cannot show a range without
    // width. So no exact bounds are asked for: any range up to one day wide that contains the
    // moment passes.
    QVERIFY2(
        time.lower <= moment && moment <= time.upper && time.upper - time.lower <= 86400.0,
        qPrintable(QStringLiteral("axis from %1 to %2").arg(PointTime(time.lower), PointTime(time.upper))));
}

void ChartTest::refreshLeavesChartUntilFocusChanges() {
    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    const QStringList points = ChartPoints(*window.Chart());

    window.form->findChild<QDateEdit*>(QStringLiteral("dxFilterStart"))->setDate(QDate(2006, 10, 20));
    window.form->findChild<QDateEdit*>(QStringLiteral("dxFilterEnd"))->setDate(QDate(2006, 10, 31));
    // The new dates take effect on the chart neither when they are set nor on this refresh: points
    // and axis must stay as they were for North under the old period.
    TriggerNow(*window.form, "dxRefresh");
    QCOMPARE(ChartPoints(*window.Chart()), points);
    QCOMPARE(window.Chart()->xAxis->range().lower, Key(kStart));
    QCOMPARE(window.Chart()->xAxis->range().upper, Key(kEnd.addDays(1)));

    // Focusing the row again brings in the new period. The points stay the same, although most lie
    // after 31 October, and only the axis moves: 20 October to 1 November 00:00, the day after the
    // new end.
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    QCOMPARE(ChartPoints(*window.Chart()), points);
    QCOMPARE(window.Chart()->xAxis->range().lower, Key(QDate(2006, 10, 20)));
    QCOMPARE(window.Chart()->xAxis->range().upper, Key(QDate(2006, 11, 1)));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartTest::dragPansSideways() {
    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    ConnectionChart* chart = window.Chart();
    // Pixel positions depend on the plot area, which is laid out during a replot, so this must
    // come before the coordToPixel calls.
    chart->replot();

    // Dragged one day to the right and a few rows down.
    const QPoint from(qRound(chart->xAxis->coordToPixel(Key(At(2, 11, 12)))),
                      qRound(chart->yAxis->coordToPixel(8)));
    const QPoint to(qRound(chart->xAxis->coordToPixel(Key(At(3, 11, 12)))),
                    qRound(chart->yAxis->coordToPixel(11)));
    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(chart, (from + to) / 2);
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);

    const QCPRange time = chart->xAxis->range();
    // Mouse positions are whole pixels, so both ends of the drag may be off by a rounding. If a
    // day is 100 pixels wide, a pixel is 864 seconds and the check below accepts 1728 seconds
    // either way.
    const double pixelSeconds = 86400.0 / (to.x() - from.x());  // one pixel of rounding either way
    QVERIFY2(qAbs(time.lower - Key(QDate(2006, 10, 31))) <= 2 * pixelSeconds,
             qPrintable(PointTime(time.lower)));
    // The span must remain five days, 432000 seconds: a drag moves the axis and must not zoom it.
    QVERIFY2(qAbs(time.size() - 5 * 86400.0) <= 1.0, qPrintable(QString::number(time.size())));
    QCOMPARE(chart->yAxis->range().lower, ConnectionChart::kRowAxisTop);
    QCOMPARE(chart->yAxis->range().upper, 17.0);

    // The readout follows the moved axis.
    chart->replot();
    QString note;
    // 31 October was outside the axis before the drag, so only the moved axis can give this date.
    // Height 3.6 is nearest to row 4, the high temperature row.
    const QString text = HoverAt(*window.form, At(31, 10, 12), 3.6, note);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    QCOMPARE(text, ShortDate(QDate(2006, 10, 31)) + QStringLiteral("  HIGH TEMPERATURE"));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartTest::loadKeepsOrClearsChart_data() {
    QTest::addColumn<bool>("merge");
    QTest::addColumn<int>("pointCount");
    QTest::addColumn<QString>("readoutAtMarker");  // after the date, over North's attempt of 1 November

    QTest::newRow("open replaces the list") << false << 0 << "";
    QTest::newRow("add keeps the focused site") << true << 10 << " Connection";
}

void ChartTest::loadKeepsOrClearsChart() {
    QFETCH(bool, merge);
    QFETCH(int, pointCount);
    QFETCH(QString, readoutAtMarker);

    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    // Makes sure the chart was filled first, so that a count of 0 after the second load is the
    // work of that load.
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), 10);

    window.form->LoadLog(Fixture("chart_other.log"), merge);
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), pointCount);

    // The readout must not reach into a site of a list that is gone.
    window.Chart()->replot();
    QString note;
    const QString text = HoverAt(*window.form, At(1, 11, 9), 0.2, note);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    QCOMPARE(text, ShortDate(QDate(2006, 11, 1)) + readoutAtMarker);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartTest::hoverReadout_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QDateTime>("when");
    // A height in rows, not pixels. It goes to the nearest row: 0.6 reads as row 1 and 16.4 as row
    // 16, while -0.7 and 16.6 fall outside rows 0 to 16 and give the date alone.
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("suffix");  // after the date

    // North's HighTemp event is at 1 November 09:00, far from this spot. Alarm rows are named
    // anywhere along their length, whereas row 0 needs a marker under the pointer.
    QTest::newRow("alarm row 4") << "North" << At(2, 11, 18) << 3.6 << "  HIGH TEMPERATURE";
    QTest::newRow("alarm row 1 just below row 0") << "North" << At(3, 11, 15) << 0.6 << "  SENSOR FAILURE";
    QTest::newRow("last alarm row") << "North" << At(4, 11, 12) << 16.4 << "  SYSTEM RESET";
    QTest::newRow("alarm row on a unit") << "North/3" << At(1, 11, 9) << 9.0 << "  MAINS FAILURE";
    QTest::newRow("attempt with status 0") << "North" << At(1, 11, 9) << 0.2 << " Connection";
    QTest::newRow("failed attempt with status 0") << "North" << At(4, 11, 9) << 0.2 << " Connection";
    // Texts that contain a blank are quoted, and several are joined by a comma. The one-word
    // Unknown in the next case stands without quotes.
    QTest::newRow("link errors 3 and 7")
        << "North" << At(2, 11, 9) << 0.2 << " \"No connection\",\"Link user abort\"";
    QTest::newRow("link error 0 alone") << "North" << At(3, 11, 9) << 0.2 << " Unknown";
    QTest::newRow("link error that still connected, a text with a blank")
        << "North" << At(5, 11, 9) << 0.2 << " \"Log transmission\"";
    QTest::newRow("row 0 away from markers") << "North" << At(2, 11, 21) << 0.2 << "";
    QTest::newRow("above row 0") << "North" << At(1, 11, 9) << -0.7 << "";
    QTest::newRow("below row 16") << "North" << At(1, 11, 9) << 16.6 << "";
    // The site has an attempt at this time, but a unit's chart holds no attempts, so the readout
    // must not find one.
    QTest::newRow("unit row focused, over a site marker") << "North/2" << At(1, 11, 9) << 0.2 << "";
}

void ChartTest::hoverReadout() {
    QFETCH(QString, row);
    QFETCH(QDateTime, when);
    QFETCH(double, y);
    QFETCH(QString, suffix);

    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, row));
    window.Chart()->replot();

    QString note;
    const QString text = HoverAt(*window.form, when, y, note);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    QCOMPARE(text, ShortDate(when.date()) + suffix);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartTest::printOnePage_data() {
    QTest::addColumn<QString>("row");  // empty: nothing focused
    // Kept as a plain int for the data table and cast back to the page size id when the printer is
    // set up.
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("site on A4") << "North" << int(QPageSize::A4) << false;
    QTest::newRow("unit on Letter, landscape") << "North/3" << int(QPageSize::Letter) << true;
    QTest::newRow("empty chart") << "" << int(QPageSize::A4) << false;
}

void ChartTest::printOnePage() {
    QFETCH(QString, row);
    QFETCH(int, pageSize);
    QFETCH(bool, landscape);

    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    if (!row.isEmpty()) TreeOf(*window.form)->setCurrentIndex(Row(*window.form, row));

    const QString path = window.File("chart.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(pageSize)));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        Find<kelvane::ChartPrinter>(*window.form, "ChartPrinter")->Print(printer);
    }

    const QByteArray pdf = ReadFile(path);
    QVERIFY2(pdf.startsWith("%PDF"), "not a PDF file");
    // Latin-1 turns each byte into one character, so binary streams in the PDF cannot upset the
    // conversion.
    const QString text = QString::fromLatin1(pdf);
    // Counts page objects only: the lookahead refuses a letter after /Page, which keeps the page
    // tree's /Type /Pages out of the count.
    QCOMPARE(static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![A-Za-z])")))),
             1);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<ChartTest>(argc, argv); }

#include "test_chart.moc"
