#include "NetworkChart.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ChartNavigator.h"
#include "ConnectionChart.h"
#include "DecodedText.h"
#include "TimeAxisTicker.h"
#include "platform/Exception.h"

namespace kelvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The alarm codes' colours, in code order, as on the site chart's rows.
const QColor kAlarmColours[kAlarmCodeCount] = {
    QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),   QColor(214, 39, 40),
    QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
    QColor(188, 189, 34),  QColor(23, 190, 207), QColor(0, 0, 128),     QColor(128, 128, 0),
    QColor(0, 128, 128),   QColor(128, 0, 128),  QColor(255, 215, 0),   QColor(70, 130, 180),
};

// Days, or hours when zoomed in, labelled without repeats.
QSharedPointer<TimeAxisTicker> TimeTicker(const QCPAxis& axis, const Locale& locale) {
    return QSharedPointer<TimeAxisTicker>::create(axis, QLatin1Char(locale.dateSeparator),
                                                  QLatin1Char(locale.timeSeparator));
}

// Zoomed in as far as a day; out as far as two hundred years.
constexpr double kShortestSpan = 86400.0;
constexpr double kLongestSpan = 200 * 365.25 * 86400.0;

}  // namespace

double NetworkChart::DayKey(TDateTime day) { return ConnectionChart::ToAxis(day + 0.5); }

NetworkChart::NetworkChart(const Locale& locale, QWidget* parent) : QCustomPlot(parent), locale_(locale) {
    setObjectName(QStringLiteral("NetworkChart"));
    setAccessibleName(QStringLiteral("Network"));
    setCursor(Qt::CrossCursor);
    setBackground(Qt::white);
    setMouseTracking(true);
    // The legend's lines would ask for a wide window; the chart squeezes into what it gets.
    setMinimumSize(120, 120);
    BuildAxes();

    failed_ = new QCPBars(xAxis, yAxis);
    failed_->setName(QStringLiteral("Failed attempts"));
    failed_->setWidth(0.7 * kSecondsPerDay);
    failed_->setPen(QPen(QColor(150, 150, 150)));
    failed_->setBrush(QColor(200, 200, 200));

    share_ = addGraph(xAxis, yAxis2);
    share_->setName(QStringLiteral("Sites connected (%)"));
    share_->setPen(QPen(QColor(200, 0, 0), 2));
    share_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));

    // Each code's area lies on the one below: its values are the running totals from code 0 up. The
    // areas have only level and upright edges, so their fills are drawn without smoothing: stacked,
    // they then meet edge to edge without the pale seams smoothing leaves between neighbours, and a
    // period of years over thousands of sites draws in half the time.
    QCPAxis* alarmTime = alarmRect_->axis(QCPAxis::atBottom);
    QCPAxis* alarmUnits = alarmRect_->axis(QCPAxis::atLeft);
    for (int k = 0; k < kAlarmCodeCount; ++k) {
        alarms_[k] = addGraph(alarmTime, alarmUnits);
        alarms_[k]->setName(QString::fromStdString(AppAlarmStr(k, CodeText::Short)));
        alarms_[k]->setLineStyle(QCPGraph::lsStepCenter);
        alarms_[k]->setPen(QPen(kAlarmColours[k].darker(120)));
        alarms_[k]->setBrush(kAlarmColours[k]);
        alarms_[k]->setAntialiasedFill(false);
        if (k > 0) alarms_[k]->setChannelFillGraph(alarms_[k - 1]);
    }
    BuildLegend();
}

void NetworkChart::BuildAxes() {
    // Above: failed attempts on the left, the share connected on the right; below: units with alarms.
    alarmRect_ = new QCPAxisRect(this);
    plotLayout()->addElement(1, 0, alarmRect_);
    plotLayout()->setRowStretchFactor(0, 3);
    plotLayout()->setRowStretchFactor(1, 2);
    auto* sides = new QCPMarginGroup(this);
    axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, sides);
    alarmRect_->setMarginGroup(QCP::msLeft | QCP::msRight, sides);

    xAxis->setTicker(TimeTicker(*xAxis, locale_));
    xAxis->setTickLabels(false);
    yAxis->setLabel(QStringLiteral("Failed"));
    yAxis2->setVisible(true);
    yAxis2->setLabel(QStringLiteral("% connected"));
    yAxis2->setRange(0, 105);
    xAxis2->setVisible(false);

    QCPAxis* alarmTime = alarmRect_->axis(QCPAxis::atBottom);
    alarmTime->setTicker(TimeTicker(*alarmTime, locale_));
    alarmRect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Alarms"));
    alarmRect_->axis(QCPAxis::atTop)->setVisible(false);
    // The right axis stays, without labels, so that both plots are as wide.
    alarmRect_->axis(QCPAxis::atRight)->setVisible(true);
    alarmRect_->axis(QCPAxis::atRight)->setTickLabels(false);
    alarmRect_->axis(QCPAxis::atRight)->setTicks(false);
    for (QCPAxis* axis : alarmRect_->axes()) axis->setLayer(QStringLiteral("axes"));
    for (QCPAxis* axis : alarmRect_->axes()) axis->grid()->setLayer(QStringLiteral("grid"));

    // Both time axes always show the same days.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), alarmTime,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(alarmTime, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), xAxis,
            qOverload<const QCPRange&>(&QCPAxis::setRange));

    // Wheel, drag and Home move along the days; a double-click chooses a day instead of going home.
    navigator_ = new ChartNavigator(*this, *xAxis, kShortestSpan, kLongestSpan);
    navigator_->SetHomeOnDoubleClick(false);
    alarmRect_->setRangeDrag(Qt::Horizontal);
    alarmRect_->setRangeDragAxes(alarmTime, nullptr);
}

void NetworkChart::BuildLegend() {
    // The legend runs along the bottom, several entries a line.
    legend->setVisible(true);
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(2, 0, legend);
    plotLayout()->setRowStretchFactor(2, 0.001);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(6);
    legend->setBorderPen(Qt::NoPen);
    QFont legendFont = font();
    legendFont.setPixelSize(10);
    legend->setFont(legendFont);
    legend->setIconSize(12, 7);
    legend->setMargins(QMargins(5, 2, 5, 2));
}

void NetworkChart::SourceChanged() {
    outOfDate_ = true;
    UpdateIfShown();
}

void NetworkChart::BringUpToDate() {
    if (outOfDate_) ShowFigures(source_ ? source_() : nullptr);
}

void NetworkChart::UpdateIfShown() {
    // Counting the days of a long period over a large list is what costs most in the overview.
    if (isVisible()) BringUpToDate();
}

void NetworkChart::ShowFigures(const TAlSiteList* sites) {
    outOfDate_ = false;
    if (!sites) {
        SetFigures({}, DateFilter{});
        return;
    }
    std::vector<DailyRow> rows;
    try {
        rows = ComputeDailyFigures(*sites);
    } catch (const Exception& e) {
        // A period of centuries: the overview stays empty and says why.
        SetFigures({}, DateFilter{});
        emit readoutChanged(QString::fromStdString(e.what()));
        return;
    }
    SetFigures(std::move(rows), sites->Filter());
}

void NetworkChart::SetFigures(std::vector<DailyRow> rows, const DateFilter& filter) {
    rows_ = std::move(rows);
    const auto n = static_cast<qsizetype>(rows_.size());
    QVector<double> keys(n), share(n), failed(n), stacked(n, 0.0);
    double maxFailed = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const DailyRow& row = rows_[static_cast<std::size_t>(i)];
        keys[i] = DayKey(row.day);
        share[i] = row.sitesPolled > 0 ? 100.0 * row.sitesConnected / row.sitesPolled
                                       : std::numeric_limits<double>::quiet_NaN();  // a gap in the line
        failed[i] = static_cast<double>(row.failedAttempts);
        maxFailed = std::max(maxFailed, failed[i]);
    }
    share_->setData(keys, share, true);
    failed_->setData(keys, failed, true);

    // The legend names the codes reported in the period, in code order.
    for (QCPGraph* area : alarms_) area->removeFromLegend();
    for (int k = 0; k < kAlarmCodeCount; ++k) {
        bool reported = false;
        for (qsizetype i = 0; i < n; ++i) {
            const std::int32_t units =
                rows_[static_cast<std::size_t>(i)].alarmUnits[static_cast<std::size_t>(k)];
            stacked[i] += units;
            reported = reported || units > 0;
        }
        alarms_[k]->setData(keys, stacked, true);
        if (reported) alarms_[k]->addToLegend();
    }
    const double maxStacked = n > 0 ? *std::max_element(stacked.cbegin(), stacked.cend()) : 0.0;

    yAxis->setRange(0, std::max(1.0, maxFailed * 1.1));
    alarmRect_->axis(QCPAxis::atLeft)->setRange(0, std::max(1.0, maxStacked * 1.1));
    if (n > 0 || filter != DateFilter{}) SetTimeRange(filter);
    // A Refresh with the site chart's tab in front need not draw the overview.
    stale_ = !isVisible();
    if (!stale_) replot();
}

void NetworkChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    if (outOfDate_) {
        BringUpToDate();  // drawn as well
    } else if (stale_) {
        stale_ = false;
        replot();
    }
}

void NetworkChart::SetTimeRange(const DateFilter& filter) {
    const TDateTime start = filter.start;
    const TDateTime end = std::max(filter.EndExclusive(), start + 1);  // an empty period shows its first day
    xAxis->setRange(ConnectionChart::ToAxis(start), ConnectionChart::ToAxis(end));
    navigator_->SetHome(xAxis->range());
}

int NetworkChart::DayAt(const QPointF& pos) const {
    if (rows_.empty()) return -1;
    const bool inAlarms = alarmRect_->rect().contains(pos.toPoint());
    if (!inAlarms && !axisRect()->rect().contains(pos.toPoint())) return -1;
    const QCPAxis* axis = inAlarms ? alarmRect_->axis(QCPAxis::atBottom) : xAxis;
    const double offset =
        std::floor(ConnectionChart::FromAxis(axis->pixelToCoord(pos.x())) - rows_.front().day);
    if (!(offset >= 0 && offset < static_cast<double>(rows_.size()))) return -1;
    return static_cast<int>(offset);
}

QString NetworkChart::DayText(int index) const {
    const DailyRow& row = rows_.at(static_cast<std::size_t>(index));
    const QLocale numbers;
    QString text =
        QStringLiteral("%1 %2 of %3 sites connected, %4 failed attempts")
            .arg(DecodedText(locale_.FormatShortDate(row.day)), numbers.toString(row.sitesConnected),
                 numbers.toString(row.sitesPolled), numbers.toString(row.failedAttempts));
    const int code = MostReportedAlarm(row);
    if (code >= 0) {
        text +=
            QStringLiteral(", %1 %2").arg(numbers.toString(row.alarmUnits[static_cast<std::size_t>(code)]),
                                          QString::fromStdString(AppAlarmStr(code, CodeText::Long)));
    }
    return text;
}

QString NetworkChart::ReadoutAt(const QPointF& pos) const {
    const int index = DayAt(pos);
    if (index >= 0) return DayText(index);
    return DecodedText(locale_.FormatShortDate(ConnectionChart::FromAxis(xAxis->pixelToCoord(pos.x()))));
}

void NetworkChart::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    emit readoutChanged(ReadoutAt(event->position()));
}

void NetworkChart::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    const int index = DayAt(event->position());
    if (index >= 0) emit dayChosen(rows_[static_cast<std::size_t>(index)].day);
}

}  // namespace kelvane
