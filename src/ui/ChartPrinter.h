#pragma once

#include <QObject>

class QPrinter;
class QWidget;

namespace kelvane {

class ConnectionChart;

// Puts the chart on paper or into a file: "Print..." and "Save Chart As...".
class ChartPrinter : public QObject {
    Q_OBJECT
public:
    // chart and dialogParent outlive the printer.
    ChartPrinter(ConnectionChart& chart, QWidget& dialogParent);

    // Draws the chart on one page of printer, stretched to its printable area.
    void Print(QPrinter& printer);
    // "Print...": asks for a printer, then prints.
    void PrintClick();
    // "Save Chart As...": asks for a PNG or PDF file and writes the chart to it; throws when it cannot.
    void SaveAsClick();

private:
    ConnectionChart& chart_;
    QWidget& dialogParent_;
};

}  // namespace kelvane
