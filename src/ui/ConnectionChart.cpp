#include "ConnectionChart.h"

#include <algorithm>
#include <cmath>

#include "ChartNavigator.h"
#include "ChartPrinter.h"
#include "DecodedText.h"
#include "MarkerRowGraph.h"
#include "TimeAxisTicker.h"
#include "model/Alarmconsts.h"
#include "platform/Exception.h"

namespace kelvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochDay = 25569.0;  // 1970-01-01 as a day number
constexpr double kHitTolerance = 5.0;      // pixel columns either side of a marker
constexpr double kShortestSpan = 3600.0;   // zoomed in as far as an hour
constexpr double kLongestSpan = 200 * 365.25 * kSecondsPerDay;

// The axis range of a period: from start to end, or a day's width around an empty period's moment.
QCPRange PeriodRange(TDateTime start, TDateTime end) {
    const double from = ConnectionChart::ToAxis(start);
    if (start == end) return QCPRange(from - kSecondsPerDay / 2, from + kSecondsPerDay / 2);
    return QCPRange(from, ConnectionChart::ToAxis(end));
}

// Distinct colours for the alarm rows, in code order.
const QColor kAlarmColours[kAlarmCodeCount] = {
    QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),   QColor(214, 39, 40),
    QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
    QColor(188, 189, 34),  QColor(23, 190, 207), QColor(0, 0, 128),     QColor(128, 128, 0),
    QColor(0, 128, 128),   QColor(128, 0, 128),  QColor(255, 215, 0),   QColor(70, 130, 180),
};

}  // namespace

double ConnectionChart::ToAxis(TDateTime value) { return (value - kUnixEpochDay) * kSecondsPerDay; }

TDateTime ConnectionChart::FromAxis(double key) { return key / kSecondsPerDay + kUnixEpochDay; }

ConnectionChart::ConnectionChart(const Locale& locale, QWidget* parent)
    : QCustomPlot(parent), locale_(locale) {
    setObjectName(QStringLiteral("Chart1"));
    setAccessibleName(QStringLiteral("Chart"));
    setCursor(Qt::CrossCursor);
    setBackground(Qt::white);
    setNoAntialiasingOnDrag(true);

    // Time across, labelled day and month with the user's date separator (hours when zoomed in).
    xAxis->setTicker(QSharedPointer<TimeAxisTicker>::create(*xAxis, QLatin1Char(locale_.dateSeparator),
                                                            QLatin1Char(locale_.timeSeparator)));

    // Rows downward: 0 at the top, every row labelled in blue.
    auto rows = QSharedPointer<QCPAxisTickerFixed>::create();
    rows->setTickStep(1.0);
    rows->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    yAxis->setTicker(rows);
    yAxis->setRange(kRowAxisTop, kRowCount - 1);
    yAxis->setRangeReversed(true);
    yAxis->setTickLabelColor(Qt::blue);
    QFont rowFont(QStringLiteral("Arial"));
    rowFont.setPixelSize(13);
    yAxis->setTickLabelFont(rowFont);
    yAxis->grid()->setVisible(false);
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);

    // Row 0 draws both kinds of attempt itself, so a pixel column holding both shows both.
    connOk_ = new MarkerRowGraph(xAxis, yAxis, QStringLiteral("Connection"), Qt::red);
    connFailed_ = new MarkerRowGraph(xAxis, yAxis, QStringLiteral("Connection"), Qt::white);
    connOk_->SetSecondKind(connFailed_);
    for (int k = 0; k < kAlarmCodeCount; ++k) {
        alarms_[k] = new MarkerRowGraph(xAxis, yAxis, QString::fromStdString(AppAlarmStr(k, CodeText::Short)),
                                        kAlarmColours[k]);
    }

    // The legend stands at the left: "Connection" and the sixteen alarm names, packed at the top.
    legend->setVisible(true);
    connFailed_->removeFromLegend();
    QFont legendFont = font();
    legendFont.setPixelSize(10);
    legend->setFont(legendFont);
    for (int i = 0; i < legend->itemCount(); ++i) legend->item(i)->setFont(legendFont);
    legend->setRowSpacing(0);
    legend->setIconSize(12, 7);
    legend->setBorderPen(Qt::NoPen);
    legend->setMargins(QMargins(5, 2, 5, 2));
    auto* legendColumn = new QCPLayoutGrid;
    plotLayout()->insertColumn(0);
    plotLayout()->addElement(0, 0, legendColumn);
    plotLayout()->setColumnStretchFactor(0, 0.001);
    legendColumn->addElement(0, 0, legend);
    legendColumn->addElement(1, 0, new QCPLayoutElement(this));
    legendColumn->setRowStretchFactor(0, 0.001);
    legendColumn->setRowSpacing(0);

    // Wheel, drag, double-click and keys move along the time axis only.
    navigator_ = new ChartNavigator(*this, *xAxis, kShortestSpan, kLongestSpan);
    setMouseTracking(true);
}

QCPGraph* ConnectionChart::ConnectionSeries() const { return connOk_; }
QCPGraph* ConnectionChart::FailedSeries() const { return connFailed_; }
QCPGraph* ConnectionChart::AlarmSeries(int code) const { return alarms_[code]; }

void ConnectionChart::ClearChart() {
    for (int i = 0; i < graphCount(); ++i) graph(i)->data()->clear();
    site_ = nullptr;
    hasRow_ = false;
}

void ConnectionChart::PlotAlarms(const TAlUnit* const* units, int count) {
    // Points are gathered per row first and handed over at once: adding them one by one would
    // insert into the middle of a row for every unit after the first.
    QVector<double> keys[kAlarmCodeCount];
    for (int u = 0; u < count; ++u) {
        for (const TAlUnitAlarm& event : units[u]->Alarms().Items()) {
            for (int j = 1; j <= kAlarmCodeCount; ++j) {
                if (event.Bits & (1u << (j - 1))) keys[j - 1].append(ToAxis(event.Time));
            }
        }
    }
    for (int k = 0; k < kAlarmCodeCount; ++k) {
        if (keys[k].isEmpty()) continue;
        const QVector<double> values(keys[k].size(), static_cast<double>(k + 1));
        alarms_[k]->addData(keys[k], values);
    }
}

void ConnectionChart::PlotUnitAlarms(const TAlUnit& unit) {
    const TAlUnit* one = &unit;
    PlotAlarms(&one, 1);
    hasRow_ = true;
}

void ConnectionChart::PlotSite(const TAlSite& site) {
    std::vector<const TAlUnit*> units;
    for (int i = 0; i < site.UnitCount(); ++i) units.push_back(site.UnitAt(i));
    PlotAlarms(units.data(), static_cast<int>(units.size()));
    QVector<double> okKeys, okValues, failedKeys, failedValues;
    for (const TAlConn& conn : site.Conns()) {
        if (conn.IsSuccessful()) {
            okKeys.append(ToAxis(conn.Time));
            okValues.append(0);
        } else {
            failedKeys.append(ToAxis(conn.Time));
            failedValues.append(0);
        }
    }
    connOk_->addData(okKeys, okValues, true);
    connFailed_->addData(failedKeys, failedValues, true);
    site_ = &site;
    hasRow_ = true;
}

void ConnectionChart::SetTimeRange(TDateTime start, TDateTime end) {
    const double lower = ToAxis(0);
    xAxis->setRange(lower, std::max(lower, ToAxis(end)));
    if (start > end) {
        navigator_->SetHome(xAxis->range());
        replot();
        throw Exception("Axis Minimum Value must be <= Maximum");
    }
    xAxis->setRange(PeriodRange(start, end));
    navigator_->SetHome(xAxis->range());
}

void ConnectionChart::ShowPeriod(TDateTime start, TDateTime end) {
    if (start > end) return;
    navigator_->SetHome(PeriodRange(start, end));
    if (hasRow_) return;
    xAxis->setRange(navigator_->Home());
    replot();
}

int ConnectionChart::AttemptAt(const QPointF& pos) const {
    if (!site_ || site_->ConnCount() == 0) return -1;
    const double rowPixel = yAxis->coordToPixel(0);
    if (std::abs(pos.y() - rowPixel) > kHitTolerance) return -1;
    // Row 0 draws an attempt in the pixel column its time falls in: the attempt read out is one in
    // the nearest column holding any, so the readout names what is drawn under the mouse.
    const double mouseColumn = std::floor(pos.x());
    TDateTime from = FromAxis(xAxis->pixelToCoord(mouseColumn - kHitTolerance - 1));
    TDateTime to = FromAxis(xAxis->pixelToCoord(mouseColumn + kHitTolerance + 2));
    if (from > to) std::swap(from, to);
    const auto& conns = site_->Conns();
    auto it = std::lower_bound(conns.begin(), conns.end(), from,
                               [](const TAlConn& c, TDateTime t) { return c.Time < t; });
    int best = -1;
    double bestDistance = kHitTolerance + 1;
    for (; it != conns.end() && !(it->Time > to); ++it) {
        const double column = std::floor(xAxis->coordToPixel(ToAxis(it->Time)));
        const double distance = std::abs(column - mouseColumn);
        if (distance <= bestDistance) {  // the later of equals is drawn on top
            bestDistance = distance;
            best = static_cast<int>(it - conns.begin());
        }
    }
    return best;
}

QString ConnectionChart::ReadoutAt(const QPointF& pos) const {
    const TDateTime x = FromAxis(xAxis->pixelToCoord(pos.x()));
    const double y = yAxis->pixelToCoord(pos.y());
    QString text = DecodedText(locale_.FormatShortDate(x));
    const double row = std::floor(y + 0.5);
    if (row >= 1 && row <= kAlarmCodeCount) {
        text += QStringLiteral("  ") +
                QString::fromStdString(AppAlarmStr(static_cast<int>(row) - 1, CodeText::Long));
    } else if (row == 0 && site_) {
        const int index = AttemptAt(pos);
        if (index >= 0 && index < site_->ConnCount()) {
            const StringList names = AppLinkErrStrList(site_->ConnAt(index).Status, CodeText::Short);
            text += names.empty() ? QStringLiteral(" Connection")
                                  : QStringLiteral(" ") + DecodedText(JoinCommaText(names));
        }
    }
    return text;
}

void ConnectionChart::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    emit readoutChanged(ReadoutAt(event->position()));
}

void ConnectionChart::PrintTo(QPrinter& printer) { ChartPrinter::Print(*this, printer); }

}  // namespace kelvane
