#pragma once

#include <QObject>
#include <functional>

class QCustomPlot;
class QPrinter;
class QWidget;

namespace kelvane {

// Puts the chart shown on paper or into a file: "Print..." and "Save Chart As...".
class ChartPrinter : public QObject {
    Q_OBJECT
public:
    // The chart to print, asked for at each command (the one shown); it and dialogParent outlive
    // the printer.
    using ChartGetter = std::function<QCustomPlot&()>;
    ChartPrinter(ChartGetter chart, QWidget& dialogParent);

    // Draws the chart on one page of printer, stretched to its printable area.
    void Print(QPrinter& printer);
    // "Print...": asks for a printer, then prints.
    void PrintClick();
    // "Save Chart As...": asks for a PNG or PDF file and writes the chart to it; throws when it cannot.
    void SaveAsClick();

private:
    ChartGetter chart_;
    QWidget& dialogParent_;
};

}  // namespace kelvane
