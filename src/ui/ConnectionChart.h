#pragma once

#include <qcustomplot.h>

#include <QString>

#include "model/AlSiteList.h"
#include "model/Alarmconsts.h"
#include "platform/Locale.h"

class QPrinter;

namespace kelvane {

class ChartNavigator;
class MarkerRowGraph;

// The time chart of one site's connection attempts (row 0) and its units' alarm events (rows 1-16).
class ConnectionChart : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int kRowCount = 18;  // rows 0 to 17 on the vertical axis
    // The top of the vertical axis: half a row above row 0, so that row's markers lie inside the plot.
    static constexpr double kRowAxisTop = -0.5;

    explicit ConnectionChart(const Locale& locale, QWidget* parent = nullptr);

    // Removes every point of every series.
    void ClearChart();
    // Plots every attempt of the site and every alarm event of its units.
    void PlotSite(const TAlSite& site);
    void PlotUnitAlarms(const TAlUnit& unit);
    // Sets the time axis to a period, which becomes the range Home returns to; throws "Axis Minimum
    // Value must be <= Maximum" when it is reversed, leaving the axis from 0 to the end.
    void SetTimeRange(TDateTime start, TDateTime end);
    // The filter period now in force: Home returns to it, and the axis shows it at once while no
    // row is plotted. A reversed period changes nothing.
    void ShowPeriod(TDateTime start, TDateTime end);
    // Whether a row's attempts or alarms are plotted (since the last ClearChart).
    bool HasRow() const { return hasRow_; }
    // The wheel, drag, double-click and key navigation of the time axis.
    ChartNavigator& Navigator() const { return *navigator_; }
    // The site whose attempts are plotted, or null.
    const TAlSite* PlottedSite() const { return site_; }

    // The readout for a point of the widget: the date, then the alarm of the row or the attempt's errors.
    QString ReadoutAt(const QPointF& pos) const;
    // The index of the attempt whose marker lies under the point, or -1.
    int AttemptAt(const QPointF& pos) const;

    // Draws the whole chart on one page of the printer, laid out as on the screen and enlarged.
    void PrintTo(QPrinter& printer);

    // Chart time of a value (seconds, as the axis counts) and back.
    static double ToAxis(TDateTime value);
    static TDateTime FromAxis(double key);

    QCPGraph* ConnectionSeries() const;
    QCPGraph* FailedSeries() const;
    QCPGraph* AlarmSeries(int code) const;

signals:
    // The readout changed as the mouse moved.
    void readoutChanged(const QString& text);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Adds the alarm events of the units to the alarm rows.
    void PlotAlarms(const TAlUnit* const* units, int count);

    Locale locale_;
    const TAlSite* site_ = nullptr;
    bool hasRow_ = false;
    ChartNavigator* navigator_ = nullptr;
    MarkerRowGraph* connOk_ = nullptr;
    MarkerRowGraph* connFailed_ = nullptr;
    MarkerRowGraph* alarms_[kAlarmCodeCount] = {};
};

}  // namespace kelvane
