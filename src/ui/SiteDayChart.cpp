/*
 * Shows sites against days as coloured cells, lets the user pan, zoom and hover over them, and
 * reports the cell a click chose. The list from source_ is counted into map_, the tree's sort and
 * search become order_, and SiteDayLayer reads both through pointers at each drawing. order_ holds
 * row numbers of map_, so when map_ is replaced order_ has to be rebuilt or cleared before the
 * next drawing. While the chart is hidden, outOfDate_ notes that a new count is due and stale_
 * that only a drawing is; showEvent settles both.
 */
#include "SiteDayChart.h"

#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ChartNavigator.h"
#include "ConnectionChart.h"
#include "DecodedText.h"
#include "SiteDayLayer.h"
#include "SiteTreeModel.h"
#include "TimeAxisTicker.h"
#include "model/Alarmconsts.h"
#include "platform/Exception.h"

namespace kelvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kLongestSpan = 200 * 365.25 * kSecondsPerDay;
constexpr int kLabelPixels = 16;      // the least height per site name on the rows' axis
constexpr int kLongestLabel = 20;     // characters of a site name before it is cut short
constexpr int kClickSlack = 3;        // pixels a click may move and still be a click
constexpr double kRowPanShare = 0.1;  // Up and Down move the rows by this share of those shown

// Site names beside the rows: every row's when there is room, else every n-th row's.
class SiteRowTicker : public QCPAxisTicker {
public:
    explicit SiteRowTicker(std::function<QString(int)> nameOf) : nameOf_(std::move(nameOf)) {}

protected:
    double getTickStep(const QCPRange& range) override {
        // With 45 rows in view and room for 12 names, 45 / 12 is 3.75 and every 4th row is named;
        // the least step of 1 keeps close zooms from naming a row twice.
        return std::max(1.0, std::ceil(range.size() / std::max(1, tickCount())));
    }
    int getSubTickCount(double) override { return 0; }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        return nameOf_(static_cast<int>(std::floor(tick)));
    }
    // A tick in the middle of every step-th row.
    QVector<double> createTickVector(double step, const QCPRange& range) override {
        QVector<double> ticks;
        // For a lower end of 2.7 and a step of 1, ceil(2.2) gives row 3 and a tick at 3.5.
        // Counting in multiples of step keeps the same rows named while they are dragged.
        const double first = std::ceil((range.lower - 0.5) / step) * step;
        for (double row = std::max(0.0, first); row + 0.5 <= range.upper; row += step)
            ticks.append(row + 0.5);
        return ticks;
    }

private:
    std::function<QString(int)> nameOf_;
};

}  // namespace

double SiteDayChart::DayKey(TDateTime day) { return ConnectionChart::ToAxis(day); }

SiteDayChart::SiteDayChart(const Locale& locale, const SiteTreeModel& tree, QWidget* parent)
    : QCustomPlot(parent), locale_(locale), tree_(tree) {
    setObjectName(QStringLiteral("SiteDayChart"));
    setAccessibleName(QStringLiteral("Sites by days"));
    setCursor(Qt::CrossCursor);
    setBackground(Qt::white);
    setMouseTracking(true);
    setMinimumSize(120, 120);

    xAxis->setTicker(QSharedPointer<TimeAxisTicker>::create(*xAxis, QLatin1Char(locale_.dateSeparator),
                                                            QLatin1Char(locale_.timeSeparator)));
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);
    // Row 0 belongs at the top, so the axis counts downward; the Up and Down keys rely on the
    // lower end being the top.
    yAxis->setRangeReversed(true);
    yAxis->grid()->setVisible(false);
    xAxis->grid()->setVisible(false);
    auto names = QSharedPointer<SiteRowTicker>::create([this](int row) {
        if (row < 0 || row >= static_cast<int>(order_.size())) return QString();
        const QString name = DecodedText(map_.SiteAt(order_[static_cast<std::size_t>(row)])->Name);
        return name.size() > kLongestLabel ? name.left(kLongestLabel - 1) + QChar(0x2026) : name;
    });
    yAxis->setTicker(names);
    QFont labels = font();
    labels.setPixelSize(11);
    yAxis->setTickLabelFont(labels);
    // As many names as fit the height of the rows.
    connect(this, &QCustomPlot::beforeReplot, this,
            [this, names] { names->setTickCount(std::max(1, axisRect()->height() / kLabelPixels)); });

    layer_ = new SiteDayLayer(xAxis, yAxis);
    // The layer keeps the addresses of these two members; later changes assign to them in place
    // and need no second call.
    layer_->SetCells(&map_, &order_);
    BuildKey();

    // The days move as on the other charts; dragging moves the rows as well. A double-click would
    // follow the click that chooses a cell, so it does not go home: Home does.
    navigator_ = new ChartNavigator(*this, *xAxis, kSecondsPerDay, kLongestSpan);
    navigator_->SetHomeOnDoubleClick(false);
    axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    axisRect()->setRangeDragAxes(xAxis, yAxis);
    connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& range) { KeepRowsInside(range); });
    installEventFilter(this);  // after the navigator's, so it sees events first
    connect(&tree_, &QAbstractItemModel::modelReset, this, &SiteDayChart::TreeOrderChanged);
    connect(&tree_, &QAbstractItemModel::layoutChanged, this, &SiteDayChart::TreeOrderChanged);
    GoHome();
}

void SiteDayChart::BuildKey() {
    // The key to the colours runs along the bottom, one line; its entries are bars without data.
    legend->setVisible(true);
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(1, 0, legend);
    plotLayout()->setRowStretchFactor(1, 0.001);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    QFont keyFont = font();
    keyFont.setPixelSize(10);
    legend->setFont(keyFont);
    legend->setIconSize(12, 7);
    legend->setMargins(QMargins(5, 2, 5, 2));
    // A plottable enters the legend as it is made. The layer's single icon could not explain five
    // colours, so it leaves, while the bars below stay in.
    layer_->removeFromLegend();
    const struct {
        DayState state;
        bool alarms;
        const char* name;
    } keys[] = {{DayState::AllConnected, false, "All connected"},
                {DayState::SomeFailed, false, "Some failed"},
                {DayState::NoneConnected, false, "None connected"},
                {DayState::NotPolled, false, "Not polled"},
                {DayState::SomeFailed, true, "Darker: alarms reported"}};
    for (const auto& key : keys) {
        auto* entry = new QCPBars(xAxis, yAxis);
        entry->setName(QLatin1String(key.name));
        entry->setPen(Qt::NoPen);
        entry->setBrush(SiteDayLayer::CellColour(MakeDayCell(key.state, key.alarms)));
    }
}

void SiteDayChart::SourceChanged() {
    outOfDate_ = true;
    if (isVisible()) BringUpToDate();
}

// The map is replaced before anything is drawn, since its rows lead to sites of the list that is
// going. With outOfDate_ set, the next showing or BringUpToDate asks source_ again.
void SiteDayChart::Clear() {
    map_ = SiteDayMap();
    order_.clear();
    outOfDate_ = true;
    ShowRows();
}

void SiteDayChart::BringUpToDate() {
    if (!outOfDate_) return;
    // Cleared before the count, so a period that makes Compute throw is not tried again at each
    // showing, only after the next SourceChanged or Clear.
    outOfDate_ = false;
    const DateFilter before = map_.Filter();
    const std::size_t rowsBefore = order_.size();
    const TAlSiteList* sites = source_ ? source_() : nullptr;
    try {
        map_ = sites ? SiteDayMap::Compute(*sites) : SiteDayMap();
    } catch (const Exception& e) {
        // A period of centuries: the map stays empty and says why.
        map_ = SiteDayMap();
        emit readoutChanged(QString::fromStdString(e.what()));
    }
    BuildOrder();
    // Lines appended to a followed log keep the user's zoom; a new period or new rows start whole.
    if (map_.Filter() != before || order_.size() != rowsBefore || rowsBefore == 0) {
        // 12 rows becoming 13 resets the zoom; 12 staying 12 under the same filter leaves both
        // ranges alone.
        navigator_->SetHome(HomeDays());
        xAxis->setRange(navigator_->Home());
        yAxis->setRange(HomeRows());
    }
    ShowRows();
}

// Sorting or searching changes no cell, so map_ is kept and only its rows are picked again; the
// zoom stays too, as far as the remaining rows allow.
void SiteDayChart::TreeOrderChanged() {
    BuildOrder();
    ShowRows();
}

void SiteDayChart::BuildOrder() {
    order_.clear();
    if (map_.SiteCount() > 0) {
        order_.reserve(static_cast<std::size_t>(tree_.rowCount()));
        for (int row = 0; row < tree_.rowCount(); ++row) {
            const int mapRow = map_.RowOf(tree_.SiteOf(tree_.index(row, 0)));
            if (mapRow >= 0) order_.push_back(mapRow);
        }
    }
}

// The rows may have become fewer without the axis moving, which sends no rangeChanged, so the
// range is checked here directly.
void SiteDayChart::ShowRows() {
    KeepRowsInside(yAxis->range());
    stale_ = !isVisible();
    if (!stale_) replot();
}

// An empty map still gets a span of one day, because an axis cannot show an empty range; 30 days
// give 30 * 86400 = 2592000 seconds.
QCPRange SiteDayChart::HomeDays() const {
    const double first = DayKey(map_.FirstDay());
    const double days = static_cast<double>(std::max<std::int64_t>(1, map_.DayCount()));
    return QCPRange(first, first + days * kSecondsPerDay);
}

QCPRange SiteDayChart::HomeRows() const {
    return QCPRange(0, std::max<double>(1, static_cast<double>(order_.size())));
}

void SiteDayChart::GoHome() {
    navigator_->SetHome(HomeDays());
    xAxis->setRange(navigator_->Home());
    yAxis->setRange(HomeRows());
    if (isVisible()) replot();
}

// Limits the span to between one row and all of them, then slides it inside: with 10 rows, a drag
// to 7..12 keeps its span of 5 and becomes 5..10. setRange comes back here through rangeChanged,
// and a range already inside is left alone, which ends the recursion.
void SiteDayChart::KeepRowsInside(const QCPRange& range) {
    const double rows = std::max<double>(1, static_cast<double>(order_.size()));
    const double span = std::clamp(range.size(), std::min(1.0, rows), rows);
    const double lower = std::clamp(range.lower, 0.0, rows - span);
    if (lower != range.lower || span != range.size()) yAxis->setRange(lower, lower + span);
}

// Keeps the row under the mouse in place: from 0..20 with the mouse at 5 and a factor of 0.5, the
// span becomes 10 and lower 5 - 5 * 10 / 20 = 2.5, so 5 still lies a quarter of the way down. The
// span is limited before lower is derived, else the rows would slide once the zoom reaches its
// end.
void SiteDayChart::ZoomRows(double pixelY, double factor) {
    const QCPRange range = yAxis->range();
    const double anchor = yAxis->pixelToCoord(pixelY);
    const double rows = std::max<double>(1, static_cast<double>(order_.size()));
    const double span = std::clamp(range.size() * factor, std::min(1.0, rows), rows);
    const double lower = anchor - (anchor - range.lower) * span / range.size();
    yAxis->setRange(lower, lower + span);  // kept inside the rows
    replot();
}

// WorstOf answers with a place in order_, turned here into a row of map_, the numbering that
// CellText and SiteAt take. On false neither output is written.
bool SiteDayChart::CellAt(const QPointF& pos, int& mapRow, std::int64_t& day) const {
    SiteDayLayer::Block block;
    if (!layer_->BlockAt(pos, block)) return false;
    int row = 0;
    layer_->WorstOf(block, row, day);
    mapRow = order_[static_cast<std::size_t>(row)];
    return true;
}

QString SiteDayChart::CellText(int mapRow, std::int64_t day) const {
    const SiteDayDetail detail = map_.Detail(mapRow, day);
    // Dates count in days, so a first day of 1/11/2006 and a day of 16 give 17/11/2006.
    const QString where = QStringLiteral("%1 %2: ").arg(
        DecodedText(map_.SiteAt(mapRow)->Name),
        DecodedText(locale_.FormatShortDate(map_.FirstDay() + static_cast<double>(day))));
    if (detail.attempts == 0) return where + QStringLiteral("not polled");
    const QLocale numbers;
    QString text = where + QStringLiteral("%1 of %2 attempts connected")
                               .arg(numbers.toString(detail.connected), numbers.toString(detail.attempts));
    if (detail.alarms > 0) {
        QStringList names;
        for (const std::string& name : AppAlarmStrList(detail.alarmCodes, CodeText::Long))
            names << QString::fromStdString(name);
        text += QStringLiteral(", %1 %2 (%3)")
                    .arg(numbers.toString(detail.alarms),
                         detail.alarms == 1 ? QStringLiteral("alarm") : QStringLiteral("alarms"),
                         names.join(QStringLiteral(", ")));
    }
    return text;
}

QString SiteDayChart::ReadoutAt(const QPointF& pos) const {
    int row = 0;
    std::int64_t day = 0;
    if (CellAt(pos, row, day)) return CellText(row, day);
    if (!axisRect()->rect().contains(pos.toPoint())) return {};
    return DecodedText(locale_.FormatShortDate(ConnectionChart::FromAxis(xAxis->pixelToCoord(pos.x()))));
}

bool SiteDayChart::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const QString text = ReadoutAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QCustomPlot::event(e);
}

// False passes the event on to the navigator, true ends it here; Ctrl with the wheel is ended even
// without a notch, so it cannot move the days.
bool SiteDayChart::eventFilter(QObject* watched, QEvent* e) {
    if (watched != this) return false;
    if (e->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(e);
        if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
        const QPoint delta = wheel->angleDelta();
        // The wheel counts 120 for a notch: 240 applies kNotchZoom twice, and -120 undoes it once.
        // Sideways motion counts only when there is none up or down.
        const int notches = delta.y() != 0 ? delta.y() : delta.x();
        if (notches != 0)
            ZoomRows(wheel->position().y(), std::pow(ChartNavigator::kNotchZoom, notches / 120.0));
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Home) {
            // The rows go home here, the days in the navigator, which draws.
            yAxis->setRange(HomeRows());
        } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // With 20 rows shown a press moves 2 of them; at either end KeepRowsInside stops the
            // move without changing the span.
            const double shift = (key == Qt::Key_Up ? -kRowPanShare : kRowPanShare) * yAxis->range().size();
            yAxis->setRange(yAxis->range().lower + shift, yAxis->range().upper + shift);
            replot();
            return true;
        }
    }
    return false;
}

void SiteDayChart::mouseMoveEvent(QMouseEvent* e) {
    QCustomPlot::mouseMoveEvent(e);
    // Sent for points outside the plot too, with an empty text, so a receiver can drop the last
    // readout.
    emit readoutChanged(ReadoutAt(e->position()));
}

void SiteDayChart::mousePressEvent(QMouseEvent* e) {
    QCustomPlot::mousePressEvent(e);
    pressed_ = e->button() == Qt::LeftButton;
    pressedAt_ = e->position().toPoint();
}

void SiteDayChart::mouseReleaseEvent(QMouseEvent* e) {
    QCustomPlot::mouseReleaseEvent(e);
    // The distance is across plus down: 2 and 1 make 3, still a click; 2 and 2 make 4, a drag.
    const bool click = pressed_ && e->button() == Qt::LeftButton &&
                       (e->position().toPoint() - pressedAt_).manhattanLength() <= kClickSlack;
    pressed_ = false;
    int row = 0;
    std::int64_t day = 0;
    if (click && CellAt(e->position(), row, day))
        emit siteDayChosen(map_.SiteAt(row), map_.FirstDay() + static_cast<double>(day));
}

void SiteDayChart::showEvent(QShowEvent* e) {
    QCustomPlot::showEvent(e);
    // A new count ends in ShowRows, which draws and settles stale_, so a waiting drawing is not
    // done twice.
    if (outOfDate_) {
        BringUpToDate();  // drawn as well
    } else if (stale_) {
        stale_ = false;
        replot();
    }
}

}  // namespace kelvane
