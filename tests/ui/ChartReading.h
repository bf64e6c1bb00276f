#pragma once

// Reading the chart in window tests: its time values, the tree row to focus, its points and legend
// as texts, and the hover readout at a place.

#include <QDateTime>
#include <QLocale>
#include <QTest>

#include "ConnectionChart.h"
#include "WindowHarness.h"

namespace kelvane::uitest {

// The filter of most tests: 1 to 5 November 2006, so the chart runs to the start of 6 November.
inline const QDate kStart(2006, 11, 1);
inline const QDate kEnd(2006, 11, 5);

// The chart's time value of a wall-clock time: seconds since 1970 as if the time were UTC.
inline double Key(const QDateTime& when) {
    return static_cast<double>(QDateTime(when.date(), when.time(), Qt::UTC).toSecsSinceEpoch());
}

inline double Key(const QDate& day) { return Key(QDateTime(day, QTime(0, 0))); }

inline QDateTime At(int day, int month, int hour, int minute = 0) {
    return QDateTime(QDate(2006, month, day), QTime(hour, minute), Qt::UTC);
}

inline QString ShortDate(const QDate& day) { return QLocale::system().toString(day, QLocale::ShortFormat); }

// ---------------------------------------------------------------------------------------------
// Tree rows

// A row given as "Site" or "Site/unit number".
inline QModelIndex Row(const TForm1& form, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    const QAbstractItemModel* model = TreeOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        if (site.data().toString() != parts.first()) continue;
        if (parts.size() == 1) return site;
        for (int child = 0; child < model->rowCount(site); ++child) {
            const QModelIndex unit = model->index(child, 0, site);
            if (unit.data().toString() == QStringLiteral("Unit ") + parts.at(1)) return unit;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Chart content

inline QString PointTime(double key) {
    return QDateTime::fromSecsSinceEpoch(qRound64(key), Qt::UTC).toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

inline QString MarkerColour(const QCPGraph* graph) {
    const QColor fill = graph->scatterStyle().brush().color();
    if (fill == QColor(Qt::red)) return QStringLiteral("red");
    if (fill == QColor(Qt::white)) return QStringLiteral("white");
    return fill.name();
}

// Every point of the chart as "row <y> <series> [colour] <time>": the attempts first, then the
// alarm series in code order, each in key order.
inline QStringList ChartPoints(const ConnectionChart& chart) {
    QStringList points;
    const auto add = [&points](const QCPGraph* graph, const QString& label) {
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            points << QStringLiteral("row %1 %2 %3").arg(it->value).arg(label, PointTime(it->key));
        }
    };
    for (const QCPGraph* graph : {chart.ConnectionSeries(), chart.FailedSeries()}) {
        add(graph, graph->name() + QLatin1Char(' ') + MarkerColour(graph));
    }
    for (int code = 0; code < 16; ++code) add(chart.AlarmSeries(code), chart.AlarmSeries(code)->name());
    return points;
}

inline QStringList LegendTexts(const ConnectionChart& chart) {
    QStringList texts;
    for (int i = 0; i < chart.legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(chart.legend->item(i));
        texts << (item ? item->plottable()->name() : QStringLiteral("?"));
    }
    return texts;
}

// Moves the mouse over the chart to a time and a row value, as the user would, and returns the
// status bar's text; empty with a note when the place is not on the chart.
inline QString HoverAt(const TForm1& form, const QDateTime& when, double y, QString& note) {
    ConnectionChart* chart = ChartOf(form);
    const QPoint target(qRound(chart->xAxis->coordToPixel(Key(when))), qRound(chart->yAxis->coordToPixel(y)));
    if (!chart->rect().contains(target)) {
        note = QStringLiteral("(%1, %2) lies outside the chart").arg(target.x()).arg(target.y());
        return {};
    }
    // From somewhere else first, so that the last move is a real change of position.
    QPoint elsewhere = chart->rect().center();
    if ((elsewhere - target).manhattanLength() < 4) elsewhere += QPoint(20, 20);
    QTest::mouseMove(chart, elsewhere);
    QTest::mouseMove(chart, target);
    return StatusTextOf(form);
}

}  // namespace kelvane::uitest
