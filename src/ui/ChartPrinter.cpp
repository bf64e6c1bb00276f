#include "ChartPrinter.h"

#include <qcustomplot.h>

#include <QFileDialog>
#include <QLocale>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "platform/Exception.h"

namespace kelvane {

namespace {

// The layout of a chart that has no room on the screen (its pane collapsed): the window's first size.
const QSize kFallbackLayout(790, 250);

// The screen layout of chart, in its pixels.
QSize LayoutSize(const QCustomPlot& chart) {
    const QSize size = chart.size();
    return size.width() < 50 || size.height() < 50 ? kFallbackLayout : size;
}

}  // namespace

ChartPrinter::ChartPrinter(QCustomPlot& chart, QWidget& dialogParent)
    : QObject(&dialogParent), chart_(&chart), dialogParent_(dialogParent) {
    setObjectName(QStringLiteral("ChartPrinter"));
}

void ChartPrinter::Draw(QCustomPlot& chart, QPainter& painter, const QRectF& target) {
    const QSize layout = LayoutSize(chart);
    if (target.isEmpty()) return;
    // Recorded first, at the resolution the screen has: text sized in points then keeps its size
    // against the rest of the chart, where a printer of 1200 dots an inch would make it ten times too
    // large once the scale below is applied.
    QPicture picture;
    {
        QCPPainter recorder(&picture);
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNoCaching);
        // Hairlines get a width, so that they grow with the chart instead of staying one dot wide.
        recorder.setMode(QCPPainter::pmNonCosmetic);
        chart.toPainter(&recorder, layout.width(), layout.height());
    }
    const double scale = std::min(target.width() / layout.width(), target.height() / layout.height());
    painter.save();
    painter.translate(target.left() + (target.width() - layout.width() * scale) / 2, target.top());
    // A picture played on a device enlarges itself by the device's resolution over its own.
    const QPaintDevice& device = *painter.device();
    painter.scale(scale * picture.logicalDpiX() / device.logicalDpiX(),
                  scale * picture.logicalDpiY() / device.logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void ChartPrinter::Print(QCustomPlot& chart, QPrinter& printer) {
    QPainter painter(&printer);
    if (!painter.isActive()) throw Exception("Printing could not start");
    // The painter starts at the top left of the printable area.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    Draw(chart, painter, QRectF(QPointF(0, 0), printable.size()));
}

bool ChartPrinter::SavePdf(QCustomPlot& chart, const QString& path) {
    QPdfWriter writer(path);
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    writer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                                     QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    writer.setCreator(QStringLiteral("Kelvane"));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    Draw(chart, painter,
         QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()));
    return painter.end();
}

void ChartPrinter::Print(QPrinter& printer) { Print(*chart_, printer); }

void ChartPrinter::PrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    // A chart wider than tall fills more of a page across; the dialog lets the user turn it back.
    const QSize layout = LayoutSize(*chart_);
    printer.setPageOrientation(layout.width() > layout.height() ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, &dialogParent_);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    if (dialog.exec() != QDialog::Accepted) return;
    Print(printer);
}

void ChartPrinter::SaveAsClick() {
    QFileDialog dialog(&dialogParent_, QStringLiteral("Save Chart As"));
    dialog.setObjectName(QStringLiteral("SaveChartDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PNG image (*.png)"), QStringLiteral("PDF document (*.pdf)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    const bool pdf = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    const bool saved = pdf ? SavePdf(*chart_, path) : chart_->savePng(path);
    if (!saved) throw Exception("Cannot create file " + path.toStdString());
}

}  // namespace kelvane
