#include "ChartPrinter.h"

#include <qcustomplot.h>

#include <QFileDialog>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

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

// The layout that fills target: the screen's width, and the height that gives target's proportions
// (never less than the screen's).
QSize FillingLayout(const QCustomPlot& chart, const QRectF& target) {
    const QSize screen = LayoutSize(chart);
    if (target.isEmpty()) return screen;
    const int height = static_cast<int>(screen.width() * target.height() / target.width());
    return {screen.width(), std::max(screen.height(), height)};
}

// Draws chart laid out in layout (screen pixels) into target, scaled evenly to the largest size that
// fits, centred across and at the top.
void DrawLaidOut(QCustomPlot& chart, QPainter& painter, const QRectF& target, const QSize& layout) {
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

// "01/11/2006" or, off midnight, "17/11/2006 06:30".
QString DateText(TDateTime value, bool withTime, const Locale& locale) {
    QString text = QString::fromStdString(locale.FormatShortDate(value));
    if (!withTime) return text;
    const long long minutes = std::llround((value - DateOf(value)) * 24 * 60);
    return text + QStringLiteral(" %1%2%3")
                      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                      .arg(QLatin1Char(locale.timeSeparator))
                      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool OnMidnight(TDateTime value) { return std::abs(value - std::round(value)) * 24 * 60 < 0.5; }

}  // namespace

ChartPrinter::ChartPrinter(QCustomPlot& chart, QWidget& dialogParent)
    : QObject(&dialogParent), chart_(&chart), dialogParent_(dialogParent) {
    setObjectName(QStringLiteral("ChartPrinter"));
}

QString PageText::Title(const QString& subject, TDateTime from, TDateTime to, const Locale& locale) {
    const bool days = OnMidnight(from) && OnMidnight(to) && to - from >= 1;
    const QString period =
        days ? DateText(std::round(from), false, locale) + QStringLiteral(" to ") +
                   DateText(std::round(to) - 1, false, locale)
             : DateText(from, true, locale) + QStringLiteral(" to ") + DateText(to, true, locale);
    return subject.isEmpty() ? period : subject + QStringLiteral(", ") + period;
}

QString PageText::Foot(TDateTime printed, const QStringList& logNames, const Locale& locale) {
    QString foot = QStringLiteral("Printed ") + DateText(printed, true, locale);
    if (!logNames.isEmpty()) foot += QStringLiteral(" from ") + logNames.join(QStringLiteral(", "));
    return foot;
}

void ChartPrinter::Draw(QCustomPlot& chart, QPainter& painter, const QRectF& target) {
    DrawLaidOut(chart, painter, target, LayoutSize(chart));
}

void ChartPrinter::DrawPage(QCustomPlot& chart, const PageText& text, QPainter& painter, const QRectF& page) {
    QRectF rest = page;
    painter.save();
    // Point sizes: the device's resolution turns them into its own dots, so they read the same on
    // every printer.
    QFont titleFont = chart.font();
    titleFont.setPointSizeF(13);
    titleFont.setBold(true);
    QFont footFont = chart.font();
    footFont.setPointSizeF(7);
    if (!text.title.isEmpty()) {
        painter.setFont(titleFont);
        const QFontMetricsF metrics(titleFont, painter.device());
        const QRectF line(rest.left(), rest.top(), rest.width(), metrics.height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(text.title, Qt::ElideRight, line.width()));
        rest.setTop(line.bottom() + metrics.height() / 2);
    }
    if (!text.foot.isEmpty()) {
        painter.setFont(footFont);
        const QFontMetricsF metrics(footFont, painter.device());
        const QRectF line(rest.left(), rest.bottom() - metrics.height(), rest.width(), metrics.height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(text.foot, Qt::ElideMiddle, line.width()));
        rest.setBottom(line.top() - metrics.height() / 2);
    }
    painter.restore();
    DrawLaidOut(chart, painter, rest, FillingLayout(chart, rest));
}

void ChartPrinter::Print(QCustomPlot& chart, QPrinter& printer) {
    QPainter painter(&printer);
    if (!painter.isActive()) throw Exception("Printing could not start");
    // The painter starts at the top left of the printable area.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    Draw(chart, painter, QRectF(QPointF(0, 0), printable.size()));
}

bool ChartPrinter::SavePdf(QCustomPlot& chart, const QString& path, const PageText& text) {
    QPdfWriter writer(path);
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    writer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                                     QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    writer.setCreator(QStringLiteral("Kelvane"));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    DrawPage(chart, text, painter,
             QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()));
    return painter.end();
}

void ChartPrinter::Print(QPrinter& printer) {
    QPainter painter(&printer);
    if (!painter.isActive()) throw Exception("Printing could not start");
    // The painter starts at the top left of the printable area.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    DrawPage(*chart_, CurrentPageText(), painter, QRectF(QPointF(0, 0), printable.size()));
}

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
    const bool saved = pdf ? SavePdf(*chart_, path, CurrentPageText()) : chart_->savePng(path);
    if (!saved) throw Exception("Cannot create file " + path.toStdString());
}

}  // namespace kelvane
