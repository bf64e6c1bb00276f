#include "ChartPrinter.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "ConnectionChart.h"
#include "platform/Exception.h"

namespace kelvane {

ChartPrinter::ChartPrinter(ConnectionChart& chart, QWidget& dialogParent)
    : QObject(&dialogParent), chart_(chart), dialogParent_(dialogParent) {
    setObjectName(QStringLiteral("ChartPrinter"));
}

void ChartPrinter::Print(QPrinter& printer) { chart_.PrintTo(printer); }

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
    const bool saved = pdf ? chart_.savePdf(path) : chart_.savePng(path);
    if (!saved) throw Exception("Cannot create file " + path.toStdString());
}

}  // namespace kelvane
