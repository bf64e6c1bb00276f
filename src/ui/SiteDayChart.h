#pragma once

#include <qcustomplot.h>

#include <QString>
#include <functional>
#include <vector>

#include "model/AlSiteList.h"
#include "model/SiteDayMap.h"
#include "platform/Locale.h"

namespace kelvane {

class ChartNavigator;
class SiteDayLayer;
class SiteTreeModel;

// The sites-by-days map: one row per site in the tree's order (sorting or searching the tree orders
// and narrows it too), one column per day of the filter period, each cell coloured by how the site's
// attempts went that day, darker where alarms were reported (SiteDayLayer). Hovering reads a cell
// out; a click chooses its site and day. The wheel, dragging and the keys move along the days as on
// the other charts; with Ctrl the wheel zooms the rows, and dragging moves them too. Like the
// network overview it counts the cells only once it is on the screen, and asks for the list again
// whenever it changed.
class SiteDayChart : public QCustomPlot {
    Q_OBJECT
public:
    // Where the cells come from: the list as its last filter left it, or null for none.
    using Source = std::function<const TAlSiteList*()>;

    // tree gives the order of the rows and outlives the chart.
    SiteDayChart(const Locale& locale, const SiteTreeModel& tree, QWidget* parent = nullptr);

    void SetSource(Source source) { source_ = std::move(source); }
    // The list changed (a load, a Refresh, appended lines): the cells are counted again now when the
    // chart is on the screen, else when it is next shown or brought up to date.
    void SourceChanged();
    // Counts the cells now if the list changed since they were counted.
    void BringUpToDate();
    // Lets go of every cell and site at once (the list they point into is going).
    void Clear();
    bool IsOutOfDate() const { return outOfDate_; }

    // The cells shown, and the order of their rows on the screen (indexes of the map's rows).
    const SiteDayMap& Map() const { return map_; }
    const std::vector<int>& RowOrder() const { return order_; }

    // The cell under a point: of the cells merged into its pixel, the worst; its row of the map and
    // its day. False where there is none.
    bool CellAt(const QPointF& pos, int& mapRow, std::int64_t& day) const;
    // The readout of a cell: "Alpha 17/11/2006: 3 of 4 attempts connected, 2 alarms (SENSOR VARIANCE)".
    QString CellText(int mapRow, std::int64_t day) const;
    // The readout for a point: the cell's, else the date under it, else nothing.
    QString ReadoutAt(const QPointF& pos) const;
    // Shows every row and the whole period.
    void GoHome();
    // The key of a day's start on the time axis.
    static double DayKey(TDateTime day);

signals:
    // The readout changed as the mouse moved.
    void readoutChanged(const QString& text);
    // A cell was clicked: its site and its day.
    void siteDayChosen(const TAlSite* site, TDateTime day);

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Ctrl with the wheel and Home, before the navigator of the time axis sees them.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The key to the colours, below the map.
    void BuildKey();
    // The rows' order from the tree, then a drawing when shown.
    void TreeOrderChanged();
    // order_ := the map's rows of the sites the tree shows, in its order.
    void BuildOrder();
    void ShowRows();
    // The whole period, and every row.
    QCPRange HomeDays() const;
    QCPRange HomeRows() const;
    // Keeps the rows' axis inside the rows.
    void KeepRowsInside(const QCPRange& range);
    void ZoomRows(double pixelY, double factor);

    Locale locale_;
    const SiteTreeModel& tree_;
    Source source_;
    SiteDayMap map_;
    std::vector<int> order_;
    SiteDayLayer* layer_ = nullptr;
    ChartNavigator* navigator_ = nullptr;
    bool outOfDate_ = false;
    bool stale_ = false;  // changed while hidden, drawn when shown
    QPoint pressedAt_;
    bool pressed_ = false;
};

}  // namespace kelvane
