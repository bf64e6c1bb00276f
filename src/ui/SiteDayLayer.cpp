/*
 * Turns a map of day cells into a picture by working out which days and rows each pixel covers and
 * painting the largest cell value found there. PixelSpans does that arithmetic for both
 * directions, and BlockAt uses it for a single pixel, so a point under the mouse leads to the same
 * cells that draw merged there. Taking the maximum relies on a worse cell having a larger value,
 * and WorstOf relies on it as well. Until SetCells has been called nothing is drawn.
 */
#include "SiteDayLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ConnectionChart.h"

namespace kelvane {

namespace {

// Rows or days at least this many pixels apart get a white line between them.
constexpr double kSeparatorPixels = 8.0;

// The colours of the cells, by cell value: each state, and a darker shade of it with alarms.
const QColor kStateColours[] = {
    QColor(92, 184, 92),    // every attempt connected
    QColor(240, 173, 78),   // some failed
    QColor(217, 83, 79),    // none connected
    QColor(200, 200, 200),  // not polled
};
// Divides the brightness by 1.6: the grey 200 of a day not polled becomes about 125.
constexpr int kAlarmDarker = 160;  // QColor::darker's factor for a day with alarms

}  // namespace

const QColor SiteDayLayer::kBackground(255, 255, 255);

QColor SiteDayLayer::CellColour(DayCell cell) {
    // The table has to follow the order of DayState's values; & 3 keeps the index within its four
    // entries.
    const QColor& state = kStateColours[static_cast<int>(StateOf(cell)) & 3];
    return HasAlarms(cell) ? state.darker(kAlarmDarker) : state;
}

SiteDayLayer::SiteDayLayer(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
    setName(QStringLiteral("Sites by days"));
    setSelectable(QCP::stNone);
    setAntialiased(false);
}

void SiteDayLayer::SetCells(const SiteDayMap* map, const std::vector<int>* order) {
    map_ = map;
    order_ = order;
}

// Axis seconds become a date, and dates count in days, so 2.5 is noon of the third day. The map
// must be set.
double SiteDayLayer::DayAtPixel(double x) const {
    return ConnectionChart::FromAxis(keyAxis()->pixelToCoord(x)) - map_->FirstDay();
}

double SiteDayLayer::RowAtPixel(double y) const { return valueAxis()->pixelToCoord(y); }

// Each pixel covers the indexes between its two edges. Zoomed out, edges at 3.2 and 6.1 give
// ceil(2.7) = 3 to ceil(5.6) = 6, so 3, 4 and 5, and the next pixel starts at 6: none is skipped
// or shared. Zoomed in, edges at 2.25 and 2.5 both round to 2, and the pixel's middle, 2.375,
// picks index 2.
template <typename ToIndex>
void SiteDayLayer::PixelSpans(int first, int count, std::int64_t limit, ToIndex toIndex,
                              std::vector<std::int64_t>& from, std::vector<std::int64_t>& to) {
    from.assign(static_cast<std::size_t>(count), 0);
    to.assign(static_cast<std::size_t>(count), 0);
    // Far outside the cells every index counts as just beyond them, so no conversion overflows.
    const auto clamp = [limit](double index) {
        return std::clamp(index, -2.0, static_cast<double>(limit) + 2);
    };
    double next = clamp(toIndex(first));
    for (int p = 0; p < count; ++p) {
        const double edge = next;
        // Neighbouring pixels share this very edge value, so rounding cannot open a gap between
        // them.
        next = clamp(toIndex(first + p + 1));
        const double lo = std::min(edge, next);
        const double hi = std::max(edge, next);
        // The indexes whose middle (i + 0.5) lies in [lo, hi).
        auto a = static_cast<std::int64_t>(std::ceil(lo - 0.5));
        auto b = static_cast<std::int64_t>(std::ceil(hi - 0.5));
        if (a >= b) {
            a = static_cast<std::int64_t>(std::floor((lo + hi) / 2));
            b = a + 1;
        }
        // A pixel before index 0 or past limit ends with a not below b and keeps its [0, 0).
        a = std::max<std::int64_t>(a, 0);
        b = std::min(b, limit);
        if (a < b) {
            from[static_cast<std::size_t>(p)] = a;
            to[static_cast<std::size_t>(p)] = b;
        }
    }
}

bool SiteDayLayer::BlockAt(const QPointF& pixel, Block& block) const {
    if (!map_ || !order_ || order_->empty() || map_->DayCount() == 0) return false;
    const QRect area = keyAxis()->axisRect()->rect();
    if (!area.contains(pixel.toPoint())) return false;
    std::vector<std::int64_t> from, to;
    const int x = static_cast<int>(std::floor(pixel.x()));
    const int y = static_cast<int>(std::floor(pixel.y()));
    PixelSpans(
        x, 1, map_->DayCount(), [this](double p) { return DayAtPixel(p); }, from, to);
    block.dayFrom = from[0];
    block.dayTo = to[0];
    PixelSpans(
        y, 1, static_cast<std::int64_t>(order_->size()), [this](double p) { return RowAtPixel(p); }, from,
        to);
    block.rowFrom = static_cast<int>(from[0]);
    block.rowTo = static_cast<int>(to[0]);
    return block.dayFrom < block.dayTo && block.rowFrom < block.rowTo;
}

// The block must hold at least one cell, as it does when BlockAt returned true. The strict
// comparison keeps the first of equal cells, and starting at -1 lets even a cell of value 0 be
// taken.
void SiteDayLayer::WorstOf(const Block& block, int& row, std::int64_t& day) const {
    row = block.rowFrom;
    day = block.dayFrom;
    int worst = -1;
    for (int r = block.rowFrom; r < block.rowTo; ++r) {
        const DayCell* cells = map_->Row((*order_)[static_cast<std::size_t>(r)]);
        for (std::int64_t d = block.dayFrom; d < block.dayTo; ++d) {
            if (cells[d] > worst) {
                worst = cells[d];
                row = r;
                day = d;
            }
        }
    }
}

void SiteDayLayer::draw(QCPPainter* painter) {
    const QRect area = keyAxis()->axisRect()->rect();
    if (!map_ || !order_ || area.isEmpty()) return;
    const int width = area.width();
    const int height = area.height();
    const std::int64_t days = map_->DayCount();
    const auto rows = static_cast<std::int64_t>(order_->size());

    std::vector<std::int64_t> dayFrom, dayTo, rowFrom, rowTo;
    PixelSpans(
        area.left(), width, days, [this](double p) { return DayAtPixel(p); }, dayFrom, dayTo);
    PixelSpans(
        area.top(), height, rows, [this](double p) { return RowAtPixel(p); }, rowFrom, rowTo);
    // The days shown anywhere: only they are merged across rows.
    std::int64_t shownFrom = days;
    // If no column shows a day, shownFrom stays at or above shownTo and the whole image becomes
    // background.
    std::int64_t shownTo = 0;
    for (int x = 0; x < width; ++x) {
        // An uncovered column holds [0, 0), which would pull shownFrom down to 0.
        if (dayFrom[static_cast<std::size_t>(x)] == dayTo[static_cast<std::size_t>(x)]) continue;
        shownFrom = std::min(shownFrom, dayFrom[static_cast<std::size_t>(x)]);
        shownTo = std::max(shownTo, dayTo[static_cast<std::size_t>(x)]);
    }

    // Every line is filled in full below, so the old pixels need no clearing.
    if (image_.size() != area.size()) image_ = QImage(area.size(), QImage::Format_RGB32);
    QRgb colours[kDayCellValues];
    for (int c = 0; c < kDayCellValues; ++c) colours[c] = CellColour(static_cast<DayCell>(c)).rgb();
    const QRgb background = kBackground.rgb();
    // As long as a whole row of the map, so day numbers index it unchanged, though only the shown
    // days are filled.
    std::vector<DayCell> merged(static_cast<std::size_t>(days));
    const std::size_t lineBytes = static_cast<std::size_t>(width) * sizeof(QRgb);

    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        const std::int64_t r0 = rowFrom[static_cast<std::size_t>(y)];
        const std::int64_t r1 = rowTo[static_cast<std::size_t>(y)];
        if (r0 == r1 || shownFrom >= shownTo) {
            std::fill(line, line + width, background);
            continue;
        }
        // A row taller than a pixel: its pixel rows are alike.
        if (y > 0 && r0 == rowFrom[static_cast<std::size_t>(y - 1)] &&
            r1 == rowTo[static_cast<std::size_t>(y - 1)]) {
            // The line above is complete by now; a row 20 pixels tall is worked out once and
            // copied 19 times.
            std::memcpy(line, image_.constScanLine(y - 1), lineBytes);
            continue;
        }
        const DayCell* cells = map_->Row((*order_)[static_cast<std::size_t>(r0)]);
        // Rows are merged here and days in the pixel loop below; a maximum of maxima is still the
        // worst cell of the whole block.
        if (r1 - r0 > 1) {
            std::copy(cells + shownFrom, cells + shownTo, merged.begin() + shownFrom);
            for (std::int64_t r = r0 + 1; r < r1; ++r) {
                const DayCell* other = map_->Row((*order_)[static_cast<std::size_t>(r)]);
                for (std::int64_t d = shownFrom; d < shownTo; ++d)
                    merged[static_cast<std::size_t>(d)] =
                        std::max(merged[static_cast<std::size_t>(d)], other[d]);
            }
            cells = merged.data();
        }
        for (int x = 0; x < width; ++x) {
            const std::int64_t d0 = dayFrom[static_cast<std::size_t>(x)];
            const std::int64_t d1 = dayTo[static_cast<std::size_t>(x)];
            if (d0 == d1) {
                line[x] = background;
            } else {
                // d0 and d1 lie within shownFrom to shownTo, so the unfilled days of merged are
                // not read.
                line[x] = colours[*std::max_element(cells + d0, cells + d1)];
            }
        }
    }
    painter->drawImage(area.topLeft(), image_);

    // Lines between rows and between days once they are wide enough to tell apart.
    painter->setPen(QPen(kBackground, 0));
    const double rowPixels = std::abs(valueAxis()->coordToPixel(1) - valueAxis()->coordToPixel(0));
    if (rowPixels >= kSeparatorPixels) {
        // Starts at 1 and ends at rows - 1 at the latest, so lines fall between rows and not along
        // the outer edges.
        for (std::int64_t r = std::max<std::int64_t>(1, rowFrom.front());
             r <= std::min(rows - 1, rowTo.back()); ++r) {
            const double y = std::round(valueAxis()->coordToPixel(static_cast<double>(r)));
            painter->drawLine(QPointF(area.left(), y), QPointF(area.right() + 1, y));
        }
    }
    const double dayPixels = keyAxis()->coordToPixel(ConnectionChart::ToAxis(map_->FirstDay() + 1)) -
                             keyAxis()->coordToPixel(ConnectionChart::ToAxis(map_->FirstDay()));
    if (std::abs(dayPixels) >= kSeparatorPixels && shownFrom < shownTo) {
        for (std::int64_t d = std::max<std::int64_t>(1, shownFrom); d < shownTo; ++d) {
            const double x = std::round(
                keyAxis()->coordToPixel(ConnectionChart::ToAxis(map_->FirstDay() + static_cast<double>(d))));
            painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom() + 1));
        }
    }
}

void SiteDayLayer::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->fillRect(rect, CellColour(MakeDayCell(DayState::AllConnected, false)));
}

// A negative distance means no hit, so the plot's own selection passes the layer by; BlockAt
// answers for the mouse instead.
double SiteDayLayer::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

// The plot asks for this when it fits axes to their data; without days foundRange is false and the
// layer has no say.
QCPRange SiteDayLayer::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = map_ != nullptr && map_->DayCount() > 0;
    if (!foundRange) return {};
    return QCPRange(ConnectionChart::ToAxis(map_->FirstDay()),
                    ConnectionChart::ToAxis(map_->FirstDay() + static_cast<double>(map_->DayCount())));
}

QCPRange SiteDayLayer::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = order_ != nullptr && !order_->empty();
    if (!foundRange) return {};
    return QCPRange(0, static_cast<double>(order_->size()));
}

}  // namespace kelvane
