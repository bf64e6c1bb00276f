/*
 * Turns wheel, double-click and key events on a plot into changes of one axis's range. The
 * constructor sets up the plot's own dragging and installs an event filter, which hands each event
 * it handles to a zoom, a pan or a return home. Those three set the axis range and redraw at once,
 * while dragging bypasses them. The home range is shared state that zooming and panning leave
 * alone.
 */
#include "ChartNavigator.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kelvane {

// The plot is the QObject parent, so it deletes the navigator with itself. Until SetHome is
// called, home is the range the axis had here.
ChartNavigator::ChartNavigator(QCustomPlot& plot, QCPAxis& axis, double minSpan, double maxSpan)
    : QObject(&plot), plot_(plot), axis_(axis), minSpan_(minSpan), maxSpan_(maxSpan), home_(axis.range()) {
    setObjectName(QStringLiteral("ChartNavigator"));
    // Dragging is the plot's own, along this axis only; the wheel and the keys are handled here.
    plot_.setInteraction(QCP::iRangeDrag, true);
    plot_.setInteraction(QCP::iRangeZoom, false);
    if (QCPAxisRect* rect = axis_.axisRect()) {
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeDragAxes(&axis_, nullptr);
    }
    // The keys reach the chart once it is clicked or tabbed to.
    if (plot_.focusPolicy() == Qt::NoFocus) plot_.setFocusPolicy(Qt::StrongFocus);
    plot_.installEventFilter(this);
}

// The axis does not move until the next GoHome.
void ChartNavigator::SetHome(const QCPRange& range) { home_ = range; }

void ChartNavigator::GoHome() {
    axis_.setRange(home_);
    plot_.replot();
}

void ChartNavigator::ZoomAt(double pixelX, double factor) {
    const QCPRange range = axis_.range();
    const double span = range.size();
    // Written as negations so that NaN is turned away too.
    if (!(span > 0) || !(factor > 0)) return;
    // The limits widen to take in the current span, so a range already outside them never jumps.
    // With a minimum of 3600 and a span of 1800, zooming in changes nothing and zooming out by
    // 1.25 gives 2250.
    const double newSpan = std::clamp(span * factor, std::min(minSpan_, span), std::max(maxSpan_, span));
    if (newSpan == span) return;
    // The time under the pointer stays under it; a pointer beside the plot counts as at its edge.
    const QRect area = axis_.axisRect()->rect();
    const double x = std::clamp(pixelX, double(area.left()), double(area.right() + 1));
    const double anchor = axis_.pixelToCoord(x);
    // Keeps the anchor's share of the span: 0 to 100 scaled to 80 around 25 becomes 5 to 85, with
    // 25 still a quarter along.
    const double lower = anchor - (anchor - range.lower) * newSpan / span;
    axis_.setRange(lower, lower + newSpan);
    plot_.replot();
}

void ChartNavigator::Pan(double fraction) {
    const QCPRange range = axis_.range();
    axis_.setRange(range.lower + fraction * range.size(), range.upper + fraction * range.size());
    plot_.replot();
}

bool ChartNavigator::eventFilter(QObject* watched, QEvent* event) {
    // True consumes an event; false lets the plot handle it as usual.
    if (watched != &plot_) return false;
    switch (event->type()) {
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint delta = wheel->angleDelta();
            // A usual notch is 120, and smaller steps add up: two of 60 scale by about 0.894 each,
            // together 0.8.
            const int notches = delta.y() != 0 ? delta.y() : delta.x();  // eighths of a degree
            if (notches == 0) return true;
            // Away from the user zooms in, toward the user zooms out.
            ZoomAt(wheel->position().x(), std::pow(kNotchZoom, notches / 120.0));
            return true;
        }
        case QEvent::MouseButtonDblClick:
            if (!homeOnDoubleClick_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            GoHome();
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QRect area = axis_.axisRect()->rect();
            const double middle = area.center().x();
            switch (key->key()) {
                case Qt::Key_Home:
                    GoHome();
                    return true;
                case Qt::Key_Plus:
                case Qt::Key_Equal:
                    ZoomAt(middle, kNotchZoom);
                    return true;
                case Qt::Key_Minus:
                    ZoomAt(middle, 1 / kNotchZoom);
                    return true;
                case Qt::Key_Left:
                    Pan(-0.1);
                    return true;
                case Qt::Key_Right:
                    Pan(0.1);
                    return true;
                default:
                    return false;
            }
        }
        default:
            return false;
    }
}

}  // namespace kelvane
