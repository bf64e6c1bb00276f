#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QImage>
#include <cstdint>
#include <vector>

#include "model/SiteDayMap.h"

namespace kelvane {

// The cells of a sites-by-days map drawn as one image of the plot area, one pixel of the image per
// pixel of the screen: time across (the key axis counts seconds as the site chart's does), the rows
// shown downward from 0 on the value axis, row r filling r to r + 1. Where several rows or days fall
// into one pixel they are merged and the pixel shows the worst cell among them, so no bad day is
// lost at any zoom. The cells and the rows' order belong to the owner; the layer reads them as it
// draws. Screen, printer and image export draw alike.
class SiteDayLayer : public QCPAbstractPlottable {
public:
    SiteDayLayer(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // What to draw: map's rows in the order given (indexes of map's rows), top to bottom; both
    // outlive the layer or are set again before the next drawing.
    void SetCells(const SiteDayMap* map, const std::vector<int>* order);

    // The cells that fall into a pixel: rows [rowFrom, rowTo) of the order and days [dayFrom, dayTo);
    // false when the pixel shows no cell.
    struct Block {
        int rowFrom = 0;
        int rowTo = 0;
        std::int64_t dayFrom = 0;
        std::int64_t dayTo = 0;
    };
    bool BlockAt(const QPointF& pixel, Block& block) const;
    // The worst cell of a block (the first among equals, rows before days): its row in the order
    // and its day.
    void WorstOf(const Block& block, int& row, std::int64_t& day) const;

    // The colour of a cell, and the colour of the plot where there are no cells.
    static QColor CellColour(DayCell cell);
    static const QColor kBackground;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    // Which rows (or days) each pixel row (or column) from first to first + count shows: the indexes
    // whose middle lies inside the pixel, else the one under the pixel's middle; [0, 0) outside
    // 0 to limit. toIndex turns a pixel position into a fractional index.
    template <typename ToIndex>
    static void PixelSpans(int first, int count, std::int64_t limit, ToIndex toIndex,
                           std::vector<std::int64_t>& from, std::vector<std::int64_t>& to);
    // The fractional day index of a key-axis pixel, and the fractional row of a value-axis pixel.
    double DayAtPixel(double x) const;
    double RowAtPixel(double y) const;

    const SiteDayMap* map_ = nullptr;
    const std::vector<int>* order_ = nullptr;
    QImage image_;  // kept between drawings to save its allocation
};

}  // namespace kelvane
