#pragma once

#include <QTreeView>
#include <array>

#include "model/SiteTree.h"

namespace kelvane {

// The site tree's view.
//
// Its columns share the view's width, with no horizontal scroll bar and no empty space at the right:
// Conns and Mins keep the width of their content and heading, Date/Time and Alarms too while there is
// room (narrower, elided, when there is not), and Site/Unit takes the rest, its names elided with the
// whole name in their tooltip. A column the user resizes keeps the width given; Site/Unit gives way.
//
// Focus coming into the view never makes a row current by itself (Qt's views pick the first row when
// none is): the focused row drives the chart and the status bar, so only the user or a command picks it.
class SiteTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit SiteTreeView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Sizes the columns to their content, after the rows changed, and shares the width among them.
    void FitColumns();

protected:
    void focusInEvent(QFocusEvent* event) override;
    // Called for the viewport's resizes too, as the vertical scroll bar comes and goes.
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width Site/Unit keeps at least before Date/Time and Alarms give way.
    int NameMinimum() const;
    // Sets every column but Site/Unit from the widths wanted and the room there is.
    void ShareWidth();

    std::array<int, TreeRow::ColumnCount> wanted_{};  // the width each column would have with room
    bool sharing_ = false;                            // the columns are being resized by ShareWidth
};

}  // namespace kelvane
