#pragma once

#include <QObject>
#include <QRectF>

class QCustomPlot;
class QPainter;
class QPrinter;
class QWidget;

namespace kelvane {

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
    // Draws the chart on one page of printer, as large as its printable area allows.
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
    static bool SavePdf(QCustomPlot& chart, const QString& path);

private:
    QCustomPlot* chart_;
    QWidget& dialogParent_;
};

}  // namespace kelvane
