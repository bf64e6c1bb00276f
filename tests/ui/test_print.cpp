// Window tests of the printed chart: "Print..." to a PDF printer and "Save Chart As..." a PDF file give
// one page that shows the window's chart enlarged, laid out to fill the page, under a title line that
// names the site (or unit, or tab) and the period, over a foot that gives the date printed and the
// logs. The page is turned into an image (pdftoppm) and measured against the chart on the screen: the
// legend's and the markers' size, the markers that stand apart, the width and height the chart takes
// on the page; its text is read back with pdftotext.

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <optional>

#include "ChartPrinter.h"
#include "ChartReading.h"
#include "WindowHarness.h"

using namespace kelvane::uitest;

namespace {

const QColor kConnectionRed(255, 0, 0);   // the first legend entry and the successful attempts
const QColor kResetColour(70, 130, 180);  // the last legend entry, "Reset"

bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <=
           24;
}

bool Dark(const QColor& c) { return qGray(c.rgb()) < 170; }

// What the measures read from an image of the chart, in the image's pixels.
struct ChartShape {
    int axisLeft = -1;      // the column of the vertical axis line
    int axisTop = -1;       // where the line starts
    int axisHeight = 0;     // its length: the height of the rows 0 to 17
    int legendTop = -1;     // the top of the first legend entry's square
    int legendBottom = -1;  // the bottom of the last one's
    int markerHeight = 0;   // the tallest red run right of the axis: a successful attempt's marker
    int markerGroups = 0;   // runs of neighbouring columns holding red right of the axis
    int drawnLeft = -1;     // the leftmost and rightmost columns holding anything but white
    int drawnRight = -1;

    double LegendShare() const { return double(legendBottom - legendTop + 1) / axisHeight; }
    double MarkerShare() const { return double(markerHeight) / axisHeight; }
    // The same against the width drawn: what stays when the chart is laid out taller.
    double LegendToWidth() const {
        return double(legendBottom - legendTop + 1) / (drawnRight - drawnLeft + 1);
    }
    double MarkerToWidth() const { return double(markerHeight) / (drawnRight - drawnLeft + 1); }
    bool Complete() const { return axisHeight > 0 && legendTop >= 0 && legendBottom > legendTop; }
    QString Text() const {
        return QStringLiteral(
                   "axis at x %1 from y %2, %3 high; legend from %4 to %5; markers %6 high in %7 "
                   "groups; drawn from x %8 to %9")
            .arg(axisLeft)
            .arg(axisTop)
            .arg(axisHeight)
            .arg(legendTop)
            .arg(legendBottom)
            .arg(markerHeight)
            .arg(markerGroups)
            .arg(drawnLeft)
            .arg(drawnRight);
    }
};

ChartShape Measure(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    ChartShape shape;
    // The vertical axis: the longest unbroken run of dark pixels in any column.
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y <= image.height(); ++y) {
            if (y < image.height() && Dark(image.pixelColor(x, y))) {
                ++run;
                continue;
            }
            if (run > shape.axisHeight) {
                shape.axisHeight = run;
                shape.axisLeft = x;
                shape.axisTop = y - run;
            }
            run = 0;
        }
    }
    bool inGroup = false;
    for (int x = 0; x < image.width(); ++x) {
        bool red = false;
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c != QColor(Qt::white)) {
                if (shape.drawnLeft < 0) shape.drawnLeft = x;
                shape.drawnRight = x;
            }
            const bool left = x < shape.axisLeft - 1;
            if (left && Near(c, kConnectionRed) && (shape.legendTop < 0 || y < shape.legendTop))
                shape.legendTop = y;
            if (left && Near(c, kResetColour)) shape.legendBottom = std::max(shape.legendBottom, y);
            if (x > shape.axisLeft + 1 && Near(c, kConnectionRed)) {
                red = true;
                shape.markerHeight = std::max(shape.markerHeight, ++run);
            } else {
                run = 0;
            }
        }
        if (red && !inGroup) ++shape.markerGroups;
        inGroup = red;
    }
    return shape;
}

// The first page of a PDF file as an image at a resolution, read by pdftoppm (poppler-utils).
QImage PdfPage(const QString& pdf, int dpi, QString& error) {
    const QString base = pdf + QStringLiteral("-page");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), pdf, base});
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("pdftoppm could not start; poppler-utils is needed (scripts/deps.sh)");
        return {};
    }
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        error = QStringLiteral("pdftoppm failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QImage image(base + QStringLiteral(".png"));
    if (image.isNull()) error = QStringLiteral("pdftoppm wrote no image");
    return image;
}

// The text of a PDF file, read by pdftotext (poppler-utils), its lines joined by newlines.
QString PdfText(const QString& pdf, QString& error) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("pdftotext could not start; poppler-utils is needed (scripts/deps.sh)");
        return {};
    }
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        error = QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPageCount(const QString& path) {
    return static_cast<int>(QString::fromLatin1(ReadFile(path))
                                .count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"))));
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT
private slots:
    void pageShowsTheWindowsChart_data();
    void pageShowsTheWindowsChart();
    void printDialogStartsLandscape();
    void pageSaysWhatItShows_data();
    void pageSaysWhatItShows();
};

void PrintTest::pageShowsTheWindowsChart_data() {
    QTest::addColumn<QString>("way");  // print, save or image
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("Print... on A4") << "print" << int(QPageSize::A4) << false;
    QTest::newRow("Print... on Letter, landscape") << "print" << int(QPageSize::Letter) << true;
    QTest::newRow("Save Chart As... a PDF file") << "save" << int(QPageSize::A4) << true;
    // The same drawing on a device of another resolution than the printer's.
    QTest::newRow("A4 image at 300 dpi") << "image" << int(QPageSize::A4) << false;
}

void PrintTest::pageShowsTheWindowsChart() {
    QFETCH(QString, way);
    QFETCH(int, pageSize);
    QFETCH(bool, landscape);
    constexpr int kDpi = 150;  // of the page image read from a PDF file

    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    QCoreApplication::processEvents();
    const ChartShape screen = Measure(window.Chart()->grab().toImage());
    QVERIFY2(screen.Complete() && screen.markerGroups == 2, qPrintable(screen.Text()));

    const QString pdf = window.File("chart.pdf");
    QImage page;
    double printableWidth = 0;  // in the page image's pixels
    double printableHeight = 0;
    const QPageLayout layout(QPageSize(static_cast<QPageSize::PageSizeId>(pageSize)),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    if (way == QLatin1String("print")) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(layout.pageSize());
        printer.setPageOrientation(layout.orientation());
        printableWidth = printer.pageLayout().paintRect(QPageLayout::Inch).width() * kDpi;
        printableHeight = printer.pageLayout().paintRect(QPageLayout::Inch).height() * kDpi;
        Find<kelvane::ChartPrinter>(*window.form, "ChartPrinter")->Print(printer);
    } else if (way == QLatin1String("save")) {
        pilot.On(QStringLiteral("SaveChartDialog"), ChooseFile(pdf));
        Trigger(*window.form, "SaveChartAs");
        QTRY_VERIFY_WITH_TIMEOUT(pilot.shown.contains(QStringLiteral("SaveChartDialog")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 10000);
        printableWidth = (297.0 - 20.0) / 25.4 * kDpi;  // A4 across, less margins of 10 mm
        printableHeight = (210.0 - 20.0) / 25.4 * kDpi;
    } else {
        const QSize pixels = layout.fullRectPixels(300).size();
        page = QImage(pixels, QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(300 / 0.0254));
        page.setDotsPerMeterY(qRound(300 / 0.0254));
        page.fill(Qt::white);
        QPainter painter(&page);
        kelvane::ChartPrinter::Draw(*window.Chart(), painter, QRectF(QPointF(0, 0), pixels));
        printableWidth = pixels.width();
    }
    if (page.isNull()) {
        QCOMPARE(PdfPageCount(pdf), 1);
        QString error;
        page = PdfPage(pdf, kDpi, error);
        QVERIFY2(!page.isNull(), qPrintable(error));
    }

    const ChartShape printed = Measure(page);
    const QString both = QStringLiteral("screen: %1\npage: %2").arg(screen.Text(), printed.Text());
    QVERIFY2(printed.Complete(), qPrintable(both));
    if (printableHeight > 0) {
        // A page: the chart is laid out to the page's proportions, so the legend and the markers keep
        // their size against its width (near enough for the markers' few pixels) while its rows take
        // the height that the title and the foot leave.
        QVERIFY2(std::abs(printed.LegendToWidth() / screen.LegendToWidth() - 1) <= 0.2, qPrintable(both));
        QVERIFY2(std::abs(printed.MarkerToWidth() / screen.MarkerToWidth() - 1) <= 0.4, qPrintable(both));
        QVERIFY2(printed.axisHeight >= 0.6 * printableHeight,
                 qPrintable(both + QStringLiteral("\nprintable height %1").arg(printableHeight)));
    } else {
        // The chart alone, as laid out on the screen: the legend keeps its height against the axes;
        // the markers theirs, near enough for their few pixels.
        QVERIFY2(std::abs(printed.LegendShare() / screen.LegendShare() - 1) <= 0.2, qPrintable(both));
        QVERIFY2(std::abs(printed.MarkerShare() / screen.MarkerShare() - 1) <= 0.4, qPrintable(both));
    }
    // Markers apart on the screen stay apart.
    QCOMPARE(printed.markerGroups, screen.markerGroups);
    // Enlarged as far as the page allows: the chart is as wide as the printable area.
    QVERIFY2(printed.drawnRight - printed.drawnLeft >= 0.9 * printableWidth,
             qPrintable(both + QStringLiteral("\nprintable width %1").arg(printableWidth)));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void PrintTest::printDialogStartsLandscape() {
    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    QVERIFY(window.Chart()->width() > window.Chart()->height());
    std::optional<QPageLayout::Orientation> offered;
    pilot.On(QStringLiteral("PrintDialog1"), [&offered](QDialog* dialog) {
        if (auto* print = qobject_cast<QPrintDialog*>(dialog))
            offered = print->printer()->pageLayout().orientation();
        dialog->reject();
    });
    Trigger(*window.form, "dxBarPrint");
    QTRY_VERIFY_WITH_TIMEOUT(offered.has_value(), 10000);
    QCOMPARE(*offered, QPageLayout::Landscape);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void PrintTest::pageSaysWhatItShows_data() {
    QTest::addColumn<QString>("way");    // print or save
    QTest::addColumn<QString>("shown");  // a site's name, "Site/unit number", or the tab shown
    QTest::addColumn<QString>("title");

    QTest::newRow("a site, printed") << "print"
                                     << "North"
                                     << "North, 01/11/2006 to 05/11/2006";
    QTest::newRow("a unit, saved") << "save"
                                   << "North/3"
                                   << "North, Unit 3, 01/11/2006 to 05/11/2006";
    QTest::newRow("the overview, printed") << "print"
                                           << "Network"
                                           << "Network, 01/11/2006 to 05/11/2006";
    QTest::newRow("the overview, saved") << "save"
                                         << "Network"
                                         << "Network, 01/11/2006 to 05/11/2006";
}

void PrintTest::pageSaysWhatItShows() {
    QFETCH(QString, way);
    QFETCH(QString, shown);
    QFETCH(QString, title);

    ModalAnswerer pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    window.form->LoadLog(Fixture("chart_other.log"), true);
    auto* tabs = Find<QTabWidget>(*window.form, "ChartTabs");
    if (shown == QLatin1String("Network")) {
        tabs->setCurrentIndex(1);
    } else {
        const QModelIndex row = Row(*window.form, shown);
        QVERIFY2(row.isValid(), qPrintable(shown));
        TreeOf(*window.form)->setCurrentIndex(row);
    }
    QCoreApplication::processEvents();

    const QString pdf = window.File("page.pdf");
    const QDate before = QDate::currentDate();
    if (way == QLatin1String("print")) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        Find<kelvane::ChartPrinter>(*window.form, "ChartPrinter")->Print(printer);
    } else {
        pilot.On(QStringLiteral("SaveChartDialog"), ChooseFile(pdf));
        Trigger(*window.form, "SaveChartAs");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 10000);
    }
    QString error;
    const QString text = PdfText(pdf, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) lines << line;  // pdftotext ends a page with a form feed
    }
    QVERIFY2(!lines.isEmpty(), qPrintable(text));
    // The title is the page's first line; the foot, with the date printed and the logs, its last.
    QCOMPARE(lines.first().trimmed(), title);
    const QString foot = lines.last().simplified();
    const QString printedOn = QStringLiteral("Printed ") + before.toString(QStringLiteral("dd/MM/yyyy"));
    const QString printedNextDay =
        QStringLiteral("Printed ") + before.addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(foot.startsWith(printedOn) || foot.startsWith(printedNextDay), qPrintable(text));
    QVERIFY2(foot.endsWith(QStringLiteral("from chart_site.log, chart_other.log")), qPrintable(foot));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<PrintTest>(argc, argv); }

#include "test_print.moc"
