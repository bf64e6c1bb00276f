#pragma once

#include <qcustomplot.h>

namespace kelvane {

// A row of square markers on the chart, drawn per pixel column rather than per point: every
// column that holds a point shows a marker, however many points share it, so no point is lost to
// density. A second graph of another kind may share the row (SetSecondKind): a column then shows
// each kind it holds (this graph's colour above, the other's below when it holds both), and the
// second graph draws nothing of its own. Screen, printer and image export draw alike.
class MarkerRowGraph : public QCPGraph {
    Q_OBJECT
public:
    static constexpr int kMarkerSize = 7;  // pixels, odd so a marker has a centre column

    MarkerRowGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const QString& name, const QColor& fill);

    // Draws other's points in this graph's row as a second kind; other draws nothing itself.
    void SetSecondKind(MarkerRowGraph* other);
    QColor Fill() const { return fill_; }

protected:
    void draw(QCPPainter* painter) override;
    // The plot area and half a marker around it, so markers at its edges show whole.
    QRect clipRect() const override;

private:
    // Marks in kinds (one entry per pixel column from left) each column holding a point of graph.
    void MarkColumns(const QCPGraph& graph, unsigned char bit, int left,
                     std::vector<unsigned char>& kinds) const;

    QColor fill_;
    MarkerRowGraph* second_ = nullptr;
    bool drawnByFirst_ = false;
};

}  // namespace kelvane
