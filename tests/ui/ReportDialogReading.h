#pragma once

// Reading and setting the report dialogs in window tests: their check boxes, the report the core
// builds for the same options, and the text and file that Export should write.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <map>

#include "DecodedText.h"
#include "ExportDialog.h"
#include "QtLocale.h"
#include "WindowHarness.h"
#include "reports/ConnReport.h"
#include "reports/ReportWriter.h"
#include "reports/SiteReport.h"

namespace kelvane::uitest {

// The filter of most tests: 1 to 5 November 2006, so the chart runs to the start of 6 November.
inline const QDate kStart(2006, 11, 1);
inline const QDate kEnd(2006, 11, 5);

// ---------------------------------------------------------------------------------------------
// Report dialogs

struct CheckBoxRow {
    const char* dialog;
    const char* name;
    const char* caption;
    bool ticked;
};

inline const CheckBoxRow kBoxes[] = {
    {"FExport", "cbDates", "Filter Dates", true},
    {"FExport", "cbHeaders", "Column Headings", true},
    {"FExport", "cbSites", "Sites", true},
    {"FExport", "cbUnitLines", "Unit Lines", false},
    {"FExport", "cbKey", "Alarm/Trip Key", false},
    {"FExport", "cbConnStats", "Connection Stats", false},
    {"FExport", "cbSiteAlarms", "Site Alarms", false},
    {"FExport", "cbInactiveSites", "Inactive Sites", false},
    {"FExport2", "cbDates", "Filter Dates", true},
    {"FExport2", "cbHeaders", "Column Headings", true},
    {"FExport2", "cbSites", "Sites", true},
    {"FExport2", "cbConnStats", "Connection Stats", false},
    {"FExport2", "cbInactiveSites", "Inactive Sites", false},
};

using BoxStates = std::map<QString, bool>;

// The check boxes of a dialog in their initial states, with the named ones flipped.
inline BoxStates States(const QString& dialog, const QStringList& flipped = {}) {
    BoxStates states;
    for (const CheckBoxRow& box : kBoxes) {
        if (dialog == QLatin1String(box.dialog)) states[QLatin1String(box.name)] = box.ticked;
    }
    for (const QString& name : flipped) states[name] = !states[name];
    return states;
}

inline ExportDialog* DialogOf(const TForm1& form, const QString& kind) {
    if (kind == QLatin1String("FExport")) return Find<kelvane::TFExport>(form, "FExport");
    return Find<kelvane::TFExport2>(form, "FExport2");
}

inline const char* CommandOf(const QString& kind) {
    return kind == QLatin1String("FExport") ? "dxExport" : "FileExport2";
}

// The report the core builds for the window's site list with these options, today.
inline ReportLines ExpectedLines(const TForm1& form, const QString& kind, const BoxStates& states, bool tab) {
    kelvane::SiteReportOptions options;
    const auto ticked = [&states](const char* name) {
        const auto it = states.find(QLatin1String(name));
        return it != states.end() && it->second;
    };
    options.filterDates = ticked("cbDates");
    options.columnHeadings = ticked("cbHeaders");
    options.sites = ticked("cbSites");
    options.connStats = ticked("cbConnStats");
    options.inactiveSites = ticked("cbInactiveSites");
    options.unitLines = ticked("cbUnitLines");
    options.siteAlarms = ticked("cbSiteAlarms");
    options.key = ticked("cbKey");
    options.separator = tab ? kelvane::FieldSeparator::Tab : kelvane::FieldSeparator::Comma;
    if (kind == QLatin1String("FExport")) {
        return kelvane::SiteReport(*form.SiteList(), options, kelvane::LocaleFromQLocale(QLocale::system()),
                                   kelvane::Today())
            .Build();
    }
    return kelvane::ConnReport(*form.SiteList(), options, kelvane::LocaleFromQLocale(QLocale::system()),
                               kelvane::Today())
        .Build();
}

// The report area's text for the lines: one text line per report line.
inline QString MemoText(const ReportLines& lines) {
    QStringList texts;
    for (const std::string& line : lines) texts << kelvane::DecodedText(line);
    return texts.join(QLatin1Char('\n'));
}

inline QByteArray FileBytes(const ReportLines& lines) {
    const std::string bytes = kelvane::ReportFileBytes(lines);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Clicks a check box or radio button on its label, as the user would.
inline void ClickOption(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect area = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, area.center());
}

// Sets the dialog's check boxes and separator by clicking them; a text saying what failed, or empty.
inline QString SetOptions(ExportDialog* dialog, const BoxStates& states, bool tab) {
    for (const auto& [name, ticked] : states) {
        auto* box = dialog->findChild<QCheckBox*>(name);
        if (!box) return QStringLiteral("no check box ") + name;
        if (box->isChecked() != ticked) ClickOption(box);
        if (box->isChecked() != ticked) return QStringLiteral("clicking did not change ") + name;
    }
    ClickOption(tab ? Find<QRadioButton>(*dialog, "rgSepTab") : Find<QRadioButton>(*dialog, "rgSepComma"));
    if (Find<QRadioButton>(*dialog, "rgSepTab")->isChecked() != tab)
        return QStringLiteral("clicking did not choose the separator");
    return {};
}

// The dialog's check box states and separator as they stand.
inline BoxStates CurrentStates(const ExportDialog* dialog) {
    BoxStates states;
    for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
        states[box->objectName()] = box->isChecked();
    return states;
}

inline QStringList Describe(const BoxStates& states) {
    QStringList texts;
    for (const auto& [name, ticked] : states)
        texts << name + (ticked ? QStringLiteral(" ticked") : QStringLiteral(" clear"));
    return texts;
}

inline bool WholeTextSelected(const QPlainTextEdit* memo) {
    const QTextCursor cursor = memo->textCursor();
    return cursor.hasSelection() && cursor.selectionStart() == 0 &&
           cursor.selectionEnd() == memo->document()->characterCount() - 1;
}

// What an answer saw while the report dialog was open.
struct DialogVisit {
    int visits = 0;
    QString setupError;
    QString memoAtShow;
    BoxStates statesAtShow;
    bool tabAtShow = false;
    QString memoAfterExport;
    bool selectedAfterExport = false;
    bool openAfterExport = false;
    QString clipboardAfterExport;
};

}  // namespace kelvane::uitest
