#pragma once

#include <qcustomplot.h>

#include <QObject>

namespace kelvane {

// Navigation along a chart's horizontal axis, attached to any QCustomPlot: the mouse wheel zooms
// around the pointer, dragging pans, a double-click (unless turned off) or Home goes back to the
// home range; + and - zoom around the middle, Left and Right pan by a tenth. Zooming keeps the
// axis between the shortest and the longest span allowed.
class ChartNavigator : public QObject {
    Q_OBJECT
public:
    // Takes over the plot's horizontal dragging and wheel for axis, which must be a horizontal axis
    // of the plot's main axis rect; minSpan and maxSpan bound the zoom in axis coordinates.
    ChartNavigator(QCustomPlot& plot, QCPAxis& axis, double minSpan, double maxSpan);

    // The range Home and a double-click go back to.
    void SetHome(const QCPRange& range);
    const QCPRange& Home() const { return home_; }
    // Whether a double-click goes home (a chart may give the double-click another meaning).
    void SetHomeOnDoubleClick(bool on) { homeOnDoubleClick_ = on; }

    // Sets the axis to the home range and redraws.
    void GoHome();
    // Scales the span by factor (below 1 zooms in) keeping the time under a pixel column in place.
    void ZoomAt(double pixelX, double factor);
    // Moves the range by a fraction of its span (positive: later).
    void Pan(double fraction);

    // How one wheel notch away from the user scales the span (a notch toward the user: the inverse).
    static constexpr double kNotchZoom = 0.8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCustomPlot& plot_;
    QCPAxis& axis_;
    double minSpan_;
    double maxSpan_;
    QCPRange home_;
    bool homeOnDoubleClick_ = true;
};

}  // namespace kelvane
