#pragma once

#include <QDialog>
#include <vector>

#include "log/LogFollowState.h"

class QTableWidget;

namespace kelvane {

// The non-modal "Faulty lines" window: the faulty lines read while following logs, which no prompt
// interrupted, each with its file, line number, and the caption and text its prompt would have shown.
class FaultyLinesWindow : public QDialog {
    Q_OBJECT
public:
    explicit FaultyLinesWindow(QWidget* parent);

    // Adds lines at the end of the list.
    void Add(const std::vector<FaultyLine>& lines);
    // The number of lines listed.
    int Count() const;

private:
    QTableWidget* table_ = nullptr;
};

}  // namespace kelvane
