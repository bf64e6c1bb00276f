#pragma once

#include <qcustomplot.h>

#include <QString>
#include <vector>

#include "model/AlSiteList.h"
#include "model/Alarmconsts.h"
#include "model/DailyFigures.h"
#include "platform/Locale.h"

namespace kelvane {

class ChartNavigator;

// The network at a glance over the filter period, one column per day: above, the share of the
// polled sites that connected (line, right axis in %) and the failed attempts (bars); below, the
// units reporting each alarm code, stacked. It keeps the figures it shows, never the site list.
class NetworkChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit NetworkChart(const Locale& locale, QWidget* parent = nullptr);

    // Computes and shows the daily figures of the list as its last filter left it; null shows nothing.
    void ShowFigures(const TAlSiteList* sites);
    // Shows figures of a period (the filter's Start to End).
    void SetFigures(std::vector<DailyRow> rows, const DateFilter& filter);
    // The figures shown, one per day.
    const std::vector<DailyRow>& Figures() const { return rows_; }

    // The index of the day under a point of either part of the chart, or -1.
    int DayAt(const QPointF& pos) const;
    // The readout for a point: the date, then the day's connections, failures and its most
    // reported alarm.
    QString ReadoutAt(const QPointF& pos) const;
    // The readout of a day of the figures.
    QString DayText(int index) const;

    // The share of sites connected, in % (no point value for a day without polls).
    QCPGraph* ConnectedShare() const { return share_; }
    // The failed attempts.
    QCPBars* FailedBars() const { return failed_; }
    // The stacked area of an alarm code: its values are the units of codes 0 to code together.
    QCPGraph* AlarmArea(int code) const { return alarms_[code]; }
    // The key of a day's points on the time axes.
    static double DayKey(TDateTime day);

signals:
    // The readout changed as the mouse moved.
    void readoutChanged(const QString& text);
    // A day was double-clicked.
    void dayChosen(TDateTime day);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildAxes();
    void BuildLegend();
    void SetTimeRange(const DateFilter& filter);

    Locale locale_;
    std::vector<DailyRow> rows_;
    QCPAxisRect* alarmRect_ = nullptr;
    QCPGraph* share_ = nullptr;
    QCPBars* failed_ = nullptr;
    QCPGraph* alarms_[kAlarmCodeCount] = {};
    ChartNavigator* navigator_ = nullptr;  // wheel, drag and Home along the days
    bool stale_ = false;                   // figures set while hidden, drawn when shown
};

}  // namespace kelvane
