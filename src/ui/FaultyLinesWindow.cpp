/*
 * Collects faulty lines in a read-only table that grows by one row per line. Add decodes the log
 * bytes and appends in the order given, and Count is simply the table's row count, so the table
 * itself is the sole store. Closing the window hides it and keeps the rows.
 */
#include "FaultyLinesWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "DecodedText.h"

namespace kelvane {

FaultyLinesWindow::FaultyLinesWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FaultyLines"));
    setWindowTitle(QStringLiteral("Faulty lines"));
    setModal(false);
    resize(720, 300);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("FaultyLinesTable"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Line"), QStringLiteral("Caption"), QStringLiteral("Text")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
}

void FaultyLinesWindow::Add(const std::vector<FaultyLine>& lines) {
    for (const FaultyLine& line : lines) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        // The order must match the header labels set in the constructor.
        const QString texts[] = {DecodedText(line.file), QString::number(line.lineNo),
                                 DecodedText(line.caption), DecodedText(line.text)};
        // setItem hands each item to the table. Filling by row number relies on sorting being off,
        // since a sorted table could move the row between two columns.
        for (int column = 0; column < 4; ++column)
            table_->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    // An empty batch leaves the user's scroll position alone.
    if (!lines.empty()) table_->scrollToBottom();
}

int FaultyLinesWindow::Count() const { return table_->rowCount(); }

}  // namespace kelvane
