#pragma once

#include <qcustomplot.h>

#include <QString>
#include <functional>
#include <vector>

#include "model/AlSiteList.h"
#include "model/Alarmconsts.h"
#include "model/DailyFigures.h"
#include "platform/Locale.h"

namespace kelvane {

class ChartNavigator;

// The network at a glance over the filter period, one column per day: above, the share of the
// polled sites that connected (line, right axis in %) and the failed attempts (bars); below, the
// units reporting each alarm code, stacked. It keeps the figures it shows, never the site list: when
// the list changes it asks for it again, and counts the days only once the chart is on the screen.
class NetworkChart : public QCustomPlot {
    Q_OBJECT
public:
    // Where the figures come from: the list as its last filter left it, or null for none.
    using Source = std::function<const TAlSiteList*()>;

    explicit NetworkChart(const Locale& locale, QWidget* parent = nullptr);

    // Computes and shows the daily figures of the list as its last filter left it; null shows nothing.
    void ShowFigures(const TAlSiteList* sites);
    // Where the figures come from when the list changed.
    void SetSource(Source source) { source_ = std::move(source); }
    // The list changed (a load, a Refresh, appended lines): its figures are computed now when the
    // chart is on the screen, else when it is next shown or brought up to date.
    void SourceChanged();
    // Computes the figures now if the list changed since they were computed (for printing a chart
    // that is not on the screen).
    void BringUpToDate();
    // True when the list changed since the figures shown were computed.
    bool IsOutOfDate() const { return outOfDate_; }
    // Shows figures of a period (the filter's Start to End).
    void SetFigures(std::vector<DailyRow> rows, const DateFilter& filter);
    // The figures shown, one per day.
    const std::vector<DailyRow>& Figures() const { return rows_; }

    // The index of the day under a point of the upper or the lower plot, or -1.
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
    // Brings the figures up to date when the chart is on the screen and the list may be read.
    void UpdateIfShown();

    Locale locale_;
    std::vector<DailyRow> rows_;
    QCPAxisRect* alarmRect_ = nullptr;
    QCPGraph* share_ = nullptr;
    QCPBars* failed_ = nullptr;
    QCPGraph* alarms_[kAlarmCodeCount] = {};
    ChartNavigator* navigator_ = nullptr;  // wheel, drag and Home along the days
    bool stale_ = false;                   // figures set while hidden, drawn when shown
    Source source_;                        // the list the figures are computed from
    bool outOfDate_ = false;               // the list changed since the figures were computed
};

}  // namespace kelvane
