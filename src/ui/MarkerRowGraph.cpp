#include "MarkerRowGraph.h"

#include <cmath>
#include <vector>

namespace kelvane {

namespace {

const QColor kOutline(64, 64, 64);
constexpr int kHalf = MarkerRowGraph::kMarkerSize / 2;

}  // namespace

MarkerRowGraph::MarkerRowGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const QString& name, const QColor& fill)
    : QCPGraph(keyAxis, valueAxis), fill_(fill) {
    setName(name);
    setLineStyle(QCPGraph::lsNone);
    // The legend icon: the same square as in the row.
    setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(kOutline, 1), QBrush(fill), kMarkerSize));
    setPen(QPen(fill));
    setAdaptiveSampling(false);
}

void MarkerRowGraph::SetSecondKind(MarkerRowGraph* other) {
    second_ = other;
    if (other) other->drawnByFirst_ = true;
}

QRect MarkerRowGraph::clipRect() const { return QCPGraph::clipRect().adjusted(-kHalf, -kHalf, kHalf, kHalf); }

void MarkerRowGraph::MarkColumns(const QCPGraph& graph, unsigned char bit, int left,
                                 std::vector<unsigned char>& kinds) const {
    const QCPAxis* axis = keyAxis();
    const double a = axis->pixelToCoord(left);
    const double b = axis->pixelToCoord(left + static_cast<int>(kinds.size()));
    const auto end = graph.data()->findEnd(std::max(a, b), false);
    for (auto it = graph.data()->findBegin(std::min(a, b), false); it != end; ++it) {
        const double column = std::floor(axis->coordToPixel(it->key)) - left;
        if (column >= 0 && column < static_cast<double>(kinds.size()))
            kinds[static_cast<std::size_t>(column)] |= bit;
    }
}

void MarkerRowGraph::draw(QCPPainter* painter) {
    if (drawnByFirst_ || !keyAxis() || !valueAxis()) return;
    const QCPGraph* rowSource = !data()->isEmpty() ? this : second_;
    if (!rowSource || rowSource->data()->isEmpty()) return;

    // One entry per pixel column, wide enough for markers whose centre lies just outside the plot.
    const QRect area = keyAxis()->axisRect()->rect();
    const int left = area.left() - kHalf;
    std::vector<unsigned char> kinds(static_cast<std::size_t>(area.width() + 2 * kHalf), 0);
    MarkColumns(*this, 1, left, kinds);
    if (second_) MarkColumns(*second_, 2, left, kinds);

    const int y = qRound(valueAxis()->coordToPixel(rowSource->data()->constBegin()->value));
    const QColor secondFill = second_ ? second_->Fill() : fill_;
    // The inside of a marker from top to bottom, for a column holding the kinds given.
    const auto fillInside = [&](int x, int width, unsigned char kind) {
        if (kind == 3) {
            painter->fillRect(QRect(x, y - kHalf + 1, width, kHalf), fill_);
            painter->fillRect(QRect(x, y + 1, width, kHalf - 1), secondFill);
        } else {
            painter->fillRect(QRect(x, y - kHalf + 1, width, kMarkerSize - 2),
                              kind == 1 ? fill_ : secondFill);
        }
    };
    painter->save();
    painter->setAntialiasing(false);
    // Whole markers first; where they overlap, a later one covers some of an earlier one...
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        if (!kinds[c]) continue;
        const int x = left + static_cast<int>(c);
        painter->fillRect(QRect(x - kHalf, y - kHalf, kMarkerSize, kMarkerSize), kOutline);
        fillInside(x - kHalf + 1, kMarkerSize - 2, kinds[c]);
    }
    // ...so every column holding a point shows its own kinds through the middle of the row again.
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        if (kinds[c]) fillInside(left + static_cast<int>(c), 1, kinds[c]);
    }
    painter->restore();
}

}  // namespace kelvane
