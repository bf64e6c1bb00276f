#include "ChartPrinter.h"

#include <qcustomplot.h>

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <utility>

#include "platform/Exception.h"

namespace kelvane {

ChartPrinter::ChartPrinter(ChartGetter chart, QWidget& dialogParent)
    : QObject(&dialogParent), chart_(std::move(chart)), dialogParent_(dialogParent) {
    setObjectName(QStringLiteral("ChartPrinter"));
}

void ChartPrinter::Print(QPrinter& printer) {
    QCPPainter painter(&printer);
    if (!painter.isActive()) throw Exception("Printing could not start");
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    chart_().toPainter(&painter, page.width(), page.height());
}

void ChartPrinter::PrintClick() {
    QPrinter printer(QPrinter::HighResolution);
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
    const bool saved = pdf ? chart_().savePdf(path) : chart_().savePng(path);
    if (!saved) throw Exception("Cannot create file " + path.toStdString());
}

}  // namespace kelvane
