/*
 * Runs a modal dialog that turns a site list into report text, shows it, saves it and copies it to
 * the clipboard. The constructor lays out the shared controls; a subclass then adds its own check
 * boxes and supplies the report through BuildLines. ShowExport stores the site list and file name
 * that WriteReport reads on each Export click, so several exports with different options can
 * follow one another while the dialog is open. The list is held by pointer and must outlive that
 * use.
 */
#include "ExportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DecodedText.h"
#include "LogPath.h"
#include "reports/ReportWriter.h"

namespace kelvane {

ExportDialog::ExportDialog(const QString& name, const Locale& locale, QWidget* parent)
    : QDialog(parent), locale_(locale) {
    setObjectName(name);
    setWindowTitle(name);
    setModal(true);

    reportText_ = new QPlainTextEdit;
    reportText_->setObjectName(QStringLiteral("Memo1"));
    reportText_->setAccessibleName(QStringLiteral("Report"));
    reportText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reportText_->setMinimumSize(520, 220);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    reportText_->setFont(mono);

    // The grid must exist before the first AddCheckBox call, here or in a subclass constructor,
    // because that method places each box in it.
    auto* optionsBox = new QWidget;
    options_ = new QGridLayout(optionsBox);
    options_->setContentsMargins(0, 0, 0, 0);
    filterDatesBox_ = AddCheckBox("cbDates", QStringLiteral("Filter Dates"), true);
    headingsBox_ = AddCheckBox("cbHeaders", QStringLiteral("Column Headings"), true);
    sitesBox_ = AddCheckBox("cbSites", QStringLiteral("Sites"), true);

    auto* separatorGroup = new QGroupBox(QStringLiteral("Field Separator"));
    separatorGroup->setObjectName(QStringLiteral("rgSep"));
    commaButton_ = new QRadioButton(QStringLiteral("Comma"));
    commaButton_->setObjectName(QStringLiteral("rgSepComma"));
    commaButton_->setChecked(true);
    tabButton_ = new QRadioButton(QStringLiteral("Tab"));
    tabButton_->setObjectName(QStringLiteral("rgSepTab"));
    auto* sepLayout = new QVBoxLayout(separatorGroup);
    sepLayout->addWidget(commaButton_);
    sepLayout->addWidget(tabButton_);

    exportButton_ = new QPushButton(QStringLiteral("Export"));
    exportButton_->setObjectName(QStringLiteral("buttExport"));
    exportButton_->setDefault(true);
    exportButton_->setAutoDefault(true);
    doneButton_ = new QPushButton(QStringLiteral("Done"));
    doneButton_->setObjectName(QStringLiteral("buttDone"));
    // Without auto-default, Done does not become the default button when it gets the focus, so
    // Enter still means Export there.
    doneButton_->setAutoDefault(false);
    connect(exportButton_, &QPushButton::clicked, this, &ExportDialog::WriteReport);
    connect(doneButton_, &QPushButton::clicked, this, &ExportDialog::EmptyAndClose);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(exportButton_);
    buttons->addWidget(doneButton_);
    buttons->addStretch(1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(optionsBox, 1);
    lower->addWidget(separatorGroup);
    lower->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reportText_, 1);
    layout->addLayout(lower);
}

// Fills the grid column by column, four boxes to a column: the fourth box (count 3) goes to row 3,
// column 0, the fifth (count 4) to row 0, column 1. The order of the calls therefore decides the
// layout.
QCheckBox* ExportDialog::AddCheckBox(const char* name, const QString& caption, bool ticked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(ticked);
    options_->addWidget(box, optionCount_ % 4, optionCount_ / 4);
    ++optionCount_;
    return box;
}

// Reads connStatsBox_ and inactiveSitesBox_ without a null check, so each subclass constructor has
// to create both before a report is built.
ReportOptions ExportDialog::CommonOptions() const {
    ReportOptions options;
    options.filterDates = filterDatesBox_->isChecked();
    options.columnHeadings = headingsBox_->isChecked();
    options.sites = sitesBox_->isChecked();
    options.connStats = connStatsBox_->isChecked();
    options.inactiveSites = inactiveSitesBox_->isChecked();
    // Comma unless Tab is chosen, also when neither is.
    options.separator = tabButton_->isChecked() ? FieldSeparator::Tab : FieldSeparator::Comma;
    return options;
}

// Blocks in exec until the dialog closes. The text is cleared first, so a report from an earlier
// showing does not reappear.
void ExportDialog::ShowExport(const QString& fileName, const TAlSiteList* sites) {
    if (!sites) return;
    sites_ = sites;
    fileName_ = fileName;
    reportText_->clear();
    exec();
}

void ExportDialog::WriteReport() {
    // Cleared before building, so an old report is not left on show if the building fails.
    reportText_->clear();
    if (!sites_) return;
    const ReportLines lines = BuildLines(*sites_, Today());
    QString shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes before each line but the first: three lines get two breaks, with no empty
        // line at the end.
        if (i > 0) shown += QLatin1Char('\n');
        shown += DecodedText(lines[i]);
    }
    reportText_->setPlainText(shown);

    // A failed save leaves the report on show and the clipboard as it was.
    const std::string bytes = ReportFileBytes(lines);
    ReportWriter().Save(PathBytes(fileName_), bytes);

    reportText_->selectAll();
    // The clipboard gets the decoded bytes of the saved file, not the text joined for the screen
    // above.
    QApplication::clipboard()->setText(DecodedText(bytes));
}

void ExportDialog::EmptyAndClose() {
    reportText_->clear();
    accept();
}

// Plain Escape takes the same path as Done, emptying the text and accepting, where QDialog would
// reject. Escape with a modifier goes on to QDialog.
void ExportDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        EmptyAndClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kelvane
