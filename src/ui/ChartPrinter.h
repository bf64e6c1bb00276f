#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/DateTime.h"
#include "platform/Locale.h"

class QCustomPlot;
class QPainter;
class QPrinter;
class QWidget;

namespace kelvane {

// What a printed page says beside its chart: a title line above it (what the chart shows, over
// which period) and a line in small type at its foot (when it was printed, from which logs).
struct PageText {
    QString title;
    QString foot;

    // "Kendal, 01/11/2006 to 30/11/2006": subject (empty for none), then the period from..to that the
    // time axis shows, as dates when both ends fall on midnight (to being the day after the last one
    // shown), otherwise as dates with times.
    static QString Title(const QString& subject, TDateTime from, TDateTime to, const Locale& locale);
    // "Printed 13/12/2026 15:42 from sample.log, other.log".
    static QString Foot(TDateTime printed, const QStringList& logNames, const Locale& locale);
};

// Puts a chart on paper or into a file: "Print..." and "Save Chart As...". A chart goes out laid out
// as it is on the screen and scaled evenly to the page, so that its legend, labels and markers keep
// their size against the axes: the page shows the window's chart, enlarged.
class ChartPrinter : public QObject {
    Q_OBJECT
public:
    // chart and dialogParent outlive the printer.
    ChartPrinter(QCustomPlot& chart, QWidget& dialogParent);

    // The chart the commands print and save from now on; it outlives the printer.
    void SetChart(QCustomPlot& chart) { chart_ = &chart; }
    // Where the texts of a printed page come from, asked for each page; none prints the chart alone.
    void SetPageText(std::function<PageText()> text) { pageText_ = std::move(text); }
    // Prints one page: its title, the chart filling the page's height and its foot.
    void Print(QPrinter& printer);
    // "Print...": asks for a printer, landscape first for a chart wider than tall, then prints.
    void PrintClick();
    // "Save Chart As...": asks for a PNG or PDF file and writes the chart to it; throws when it cannot.
    void SaveAsClick();

    // Draws chart as laid out on the screen into target of painter's device, scaled evenly to the
    // largest size that fits, centred across and at the top. Any device will do: the size of the
    // chart's text does not depend on the device's resolution.
    static void Draw(QCustomPlot& chart, QPainter& painter, const QRectF& target);
    // Draws chart on one page of printer, as large as its printable area allows; throws when the
    // printer cannot start.
    static void Print(QCustomPlot& chart, QPrinter& printer);
    // Writes chart to a PDF file of one page, landscape, of the locale's paper size (Letter or A4);
    // false when the file cannot be written.
    static bool SavePdf(QCustomPlot& chart, const QString& path, const PageText& text = {});
    // Draws a page into page of painter's device: text's title at the top and its foot at the bottom,
    // the chart between them laid out to fill that height (its text keeping its size against the
    // axes), or as on the screen when the page is wider than the chart.
    static void DrawPage(QCustomPlot& chart, const PageText& text, QPainter& painter, const QRectF& page);

private:
    PageText CurrentPageText() const { return pageText_ ? pageText_() : PageText{}; }

    QCustomPlot* chart_;
    std::function<PageText()> pageText_;
    QWidget& dialogParent_;
};

}  // namespace kelvane
