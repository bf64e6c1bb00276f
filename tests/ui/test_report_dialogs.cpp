// Window tests of the two report dialogs: their controls, Export compared with the core's report
// builders, Done and reopening, and a report file that cannot be created.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>
#include <map>

#include "ConnectionChart.h"
#include "DecodedText.h"
#include "ExportForm.h"
#include "ExportForm2.h"
#include "MainForm.h"
#include "QtLocale.h"
#include "ReportDialogReading.h"
#include "SiteTreeModel.h"
#include "WindowHarness.h"
#include "reports/ConnReport.h"
#include "reports/ReportWriter.h"
#include "reports/SiteReport.h"

using kelvane::ExportDialog;
using kelvane::ReportLines;
using kelvane::TForm1;
using namespace kelvane::uitest;

// Drives both report dialogs through the main window and compares what they show, write and copy
// with the lines expected for the same options. Each test function runs once per row of its _data
// partner, and each row makes its own Window, so options set in one row do not reach the next.
// Where a dialog is to open, the test first registers handlers with a ModalAnswerer and then
// starts the command or ShowExport. The handler works the controls while the dialog is open and
// records what it sees in a DialogVisit. The checks on that record run after the dialog has
// closed.
class ReportDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // The report dialogs
    void checkBoxes_data();
    void checkBoxes();
    void dialogControls_data();
    void dialogControls();
    void exportMatchesBuilder_data();
    void exportMatchesBuilder();
    void optionsSurviveClosing_data();
    void optionsSurviveClosing();
    void saveFailureReported_data();
    void saveFailureReported();
    void showWithoutSiteList_data();
    void showWithoutSiteList();
    void commandWithoutDialog_data();
    void commandWithoutDialog();
};

// Qt Test calls this once, before the first row of the first test, so each window made below runs
// under the same display name.
void ReportDialogsTest::initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Kelvane")); }

// ---------------------------------------------------------------------------------------------
// The report dialogs

void ReportDialogsTest::checkBoxes_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ticked");

    // The rows come straight from the shared table kBoxes, so a check box that has no entry there
    // gets no row here. The row name joins the dialog and the box, which keeps boxes of the same
    // name in the two dialogs apart.
    for (const CheckBoxRow& box : kBoxes) {
        QTest::addRow("%s %s", box.dialog, box.name)
            << QString::fromLatin1(box.dialog) << QString::fromLatin1(box.name)
            << QString::fromLatin1(box.caption) << box.ticked;
    }
}

void ReportDialogsTest::checkBoxes() {
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, ticked);

    Window window(kStart, kEnd, 0);
    // The dialog is looked up by object name among the main form's children. The check after it
    // matters because the next line calls through the pointer.
    auto* form = window.form->findChild<ExportDialog*>(dialog);
    QVERIFY(form);
    auto* box = form->findChild<QCheckBox*>(name);
    QVERIFY(box);
    QCOMPARE(box->text(), caption);
    QCOMPARE(box->isChecked(), ticked);
    QVERIFY(box->isEnabled());
}

void ReportDialogsTest::dialogControls_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");

    QTest::newRow("site report") << "FExport"
                                 << "Export";
    QTest::newRow("connection report") << "FExport2"
                                       << "Export2";
}

void ReportDialogsTest::dialogControls() {
    QFETCH(QString, dialog);
    QFETCH(QString, caption);

    Window window(kStart, kEnd, 0);
    ExportDialog* form = DialogOf(*window.form, dialog);
    QCOMPARE(form->objectName(), dialog);
    QCOMPARE(form->windowTitle(), caption);
    // The dialog already exists as soon as the main form does, but must stay hidden until a
    // command shows it.
    QVERIFY(!form->isVisible());

    // Exactly the check boxes of its report.
    QCOMPARE(Describe(CurrentStates(form)), Describe(States(dialog)));

    auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    QVERIFY(memo->toPlainText().isEmpty());
    // The report area starts empty but accepts typing; showWithoutSiteList relies on it being able
    // to hold text that no export put there.
    QVERIFY(!memo->isReadOnly());

    auto* separator = form->findChild<QGroupBox*>(QStringLiteral("rgSep"));
    QVERIFY(separator);
    QCOMPARE(separator->title(), QStringLiteral("Field Separator"));
    QStringList items;
    // findChildren returns the buttons in child order, so the comparison checks their order as
    // well as their captions: Tab before Comma would fail.
    for (const QRadioButton* item : separator->findChildren<QRadioButton*>()) items << item->text();
    QCOMPARE(items, (QStringList{"Comma", "Tab"}));
    QVERIFY(Find<QRadioButton>(*form, "rgSepComma")->isChecked());
    QVERIFY(!Find<QRadioButton>(*form, "rgSepTab")->isChecked());

    auto* exportButton = form->findChild<QPushButton*>(QStringLiteral("buttExport"));
    auto* doneButton = form->findChild<QPushButton*>(QStringLiteral("buttDone"));
    QVERIFY(exportButton && doneButton);
    QCOMPARE(exportButton->text(), QStringLiteral("Export"));
    QCOMPARE(doneButton->text(), QStringLiteral("Done"));
    // The default button is what the Enter key presses in a dialog, and the Enter rows of
    // exportMatchesBuilder depend on that being Export and not Done.
    QVERIFY(exportButton->isDefault());
    QVERIFY(!doneButton->isDefault());
}

void ReportDialogsTest::exportMatchesBuilder_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("flipped");  // check boxes changed from their initial states
    QTest::addColumn<bool>("tab");
    QTest::addColumn<bool>("enter");  // Export by the Enter key instead of the button

    // An empty list of flips means the dialog's initial states. The second row repeats the first
    // with the Enter key, so both ways of starting Export must give the same report.
    QTest::newRow("site report, defaults") << "FExport" << QStringList{} << false << false;
    QTest::newRow("site report, defaults, Enter") << "FExport" << QStringList{} << false << true;
    QTest::newRow("site report, tab") << "FExport" << QStringList{} << true << false;
    // Each of these rows inverts a single check box, so a wrong report points to one option. A
    // flip ticks a box that starts clear and clears one that starts ticked.
    for (const char* name : {"cbDates", "cbHeaders", "cbSites", "cbUnitLines", "cbKey", "cbConnStats",
                             "cbSiteAlarms", "cbInactiveSites"}) {
        QTest::addRow("site report, %s flipped", name)
            << "FExport" << QStringList{QLatin1String(name)} << false << false;
    }
    // These are the boxes that start clear, so flipping them adds their parts to the ones ticked
    // from the start. With tab set as well, the separator is tried on the fullest report.
    QTest::newRow("site report, everything added, tab")
        << "FExport" << QStringList{"cbUnitLines", "cbKey", "cbConnStats", "cbSiteAlarms", "cbInactiveSites"}
        << true << false;
    QTest::newRow("site report, site alarms and stats")
        << "FExport" << QStringList{"cbSiteAlarms", "cbConnStats", "cbInactiveSites"} << false << false;
    // Flipping the three boxes that start ticked leaves the dialog with none ticked. The report
    // may then have no lines, a case the selection check in exportMatchesBuilder allows for.
    QTest::newRow("site report, nothing ticked")
        << "FExport" << QStringList{"cbDates", "cbHeaders", "cbSites"} << false << false;

    QTest::newRow("connection report, defaults") << "FExport2" << QStringList{} << false << false;
    QTest::newRow("connection report, tab, Enter") << "FExport2" << QStringList{} << true << true;
    // The connection report rows use five names; cbUnitLines, cbKey and cbSiteAlarms are flipped
    // in the site report rows alone.
    for (const char* name : {"cbDates", "cbHeaders", "cbSites", "cbConnStats", "cbInactiveSites"}) {
        QTest::addRow("connection report, %s flipped", name)
            << "FExport2" << QStringList{QLatin1String(name)} << false << false;
    }
    QTest::newRow("connection report, everything added, tab")
        << "FExport2" << QStringList{"cbConnStats", "cbInactiveSites"} << true << false;
    QTest::newRow("connection report, nothing ticked")
        << "FExport2" << QStringList{"cbDates", "cbHeaders", "cbSites"} << false << false;
}

void ReportDialogsTest::exportMatchesBuilder() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, flipped);
    QFETCH(bool, tab);
    QFETCH(bool, enter);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    // The log must be loaded before the command starts: with no log loaded the command ends after
    // the save dialog, as commandWithoutDialog checks.
    window.form->LoadLog(Fixture("chart_report.log"), false);
    const QString path = window.File("report.csv");
    const BoxStates states = States(dialog, flipped);

    ModalAnswerer pilot;
    // Two dialogs open in turn, the save dialog and then the report dialog. Both handlers must be
    // in place before TriggerNow, since the test has no other chance to act while they are open.
    pilot.On(QStringLiteral("SaveDialog1"), ChooseFile(path));
    DialogVisit visit;
    pilot.On(dialog, [&visit, &states, tab, enter](QDialog* shown) {
        auto* form = static_cast<ExportDialog*>(shown);
        ++visit.visits;
        // The setup error is stored and checked later. A failing QVERIFY here would return from
        // this lambda alone, before Done is clicked, and leave the dialog open.
        visit.setupError = SetOptions(form, states, tab);
        if (enter) {
            // From a check box, as after ticking one.
            QCheckBox* box = Find<QCheckBox>(*form, "cbSites");
            // The check box has the focus, not a button, so this row passes only if Return travels
            // up to the dialog and presses its default button.
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QTest::mouseClick(Find<QPushButton>(*form, "buttExport"), Qt::LeftButton);
        }
        // These four readings must be taken before Done is clicked, because Done empties the
        // report area and hides the dialog.
        visit.memoAfterExport = Find<QPlainTextEdit>(*form, "Memo1")->toPlainText();
        visit.selectedAfterExport = WholeTextSelected(Find<QPlainTextEdit>(*form, "Memo1"));
        visit.openAfterExport = form->isVisible();
        visit.clipboardAfterExport = QApplication::clipboard()->text();
        QTest::mouseClick(Find<QPushButton>(*form, "buttDone"), Qt::LeftButton);
    });
    // The clipboard is shared by the rows of the whole run. Without this known text, a copy left
    // by an earlier row could pass for the result of this export.
    QApplication::clipboard()->setText(QStringLiteral("before the export"));
    TriggerNow(*window.form, CommandOf(dialog));

    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    // The exact list also rules out an error box: a third name in it would fail the row.
    QCOMPARE(pilot.shown, (QStringList{"SaveDialog1", dialog}));
    QCOMPARE(visit.visits, 1);
    QVERIFY2(visit.setupError.isEmpty(), qPrintable(visit.setupError));
    QCOMPARE(DialogOf(*window.form, dialog)->FileName(), path);

    // The expected lines are built from the same form once the dialog has closed, with the states
    // and separator the handler set. The report area, the file and the clipboard are then each
    // checked against this one result.
    const ReportLines lines = ExpectedLines(*window.form, dialog, states, tab);
    QCOMPARE(visit.memoAfterExport, MemoText(lines));
    QVERIFY(visit.openAfterExport);
    QVERIFY(QFile::exists(path));
    const QByteArray file = ReadFile(path);
    QCOMPARE(file, FileBytes(lines));
    // fromLatin1 turns each byte into one character, so the clipboard must hold the same text as
    // the file, line ends included. A byte E9 in the file, for example, must be the character é on
    // the clipboard.
    QCOMPARE(visit.clipboardAfterExport, QString::fromLatin1(file));
    // An empty report has nothing to select, so the selection is checked only when there are
    // lines.
    if (!lines.empty()) QVERIFY(visit.selectedAfterExport);

    // Done empties the report area and closes the dialog.
    QVERIFY(Find<QPlainTextEdit>(*DialogOf(*window.form, dialog), "Memo1")->toPlainText().isEmpty());
    QVERIFY(!DialogOf(*window.form, dialog)->isVisible());

    // Each option must show in this log, or the row would prove nothing.
    if (!flipped.isEmpty() || tab)
        QVERIFY(lines != ExpectedLines(*window.form, dialog, States(dialog), false));
}

void ReportDialogsTest::optionsSurviveClosing_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("closing");  // "Done", "Escape" or "frame"
    QTest::addColumn<bool>("memoEmptied");

    // Two dialogs and three ways of closing give six rows. Done and Escape empty the report area
    // at once; closing by the frame leaves the text in the hidden dialog, and the test then
    // requires it to be gone by the next showing.
    for (const char* dialog : {"FExport", "FExport2"}) {
        QTest::addRow("%s, Done", dialog) << QString::fromLatin1(dialog) << "Done" << true;
        QTest::addRow("%s, Escape", dialog) << QString::fromLatin1(dialog) << "Escape" << true;
        QTest::addRow("%s, window frame", dialog) << QString::fromLatin1(dialog) << "frame" << false;
    }
}

void ReportDialogsTest::optionsSurviveClosing() {
    QFETCH(QString, dialog);
    QFETCH(QString, closing);
    QFETCH(bool, memoEmptied);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_report.log"), false);
    const QString path = window.File("report.txt");
    ExportDialog* form = DialogOf(*window.form, dialog);

    // Every option but Sites away from its initial state.
    QStringList all;
    // States without a second argument gives the initial states. Their names, less cbSites, become
    // the list of flips, so a check box added to a dialog joins this test by itself.
    for (const auto& [name, ticked] : States(dialog)) {
        if (name != QLatin1String("cbSites")) all << name;
    }
    const BoxStates changed = States(dialog, all);

    ModalAnswerer pilot;
    DialogVisit first;
    DialogVisit second;
    pilot.On(dialog, [&](QDialog*) {
        // One handler serves both showings. At the first call first.visits is still 0, so first is
        // filled; afterwards it is 1 and second is used. A third showing would raise second.visits
        // to 2 and fail the check at the end.
        DialogVisit& visit = first.visits == 0 ? first : second;
        ++visit.visits;
        // The state at show is read before the handler touches a control; otherwise the second
        // visit could not tell kept options from newly set ones.
        visit.memoAtShow = Find<QPlainTextEdit>(*form, "Memo1")->toPlainText();
        visit.statesAtShow = CurrentStates(form);
        visit.tabAtShow = Find<QRadioButton>(*form, "rgSepTab")->isChecked();
        if (&visit == &second) {
            QTest::mouseClick(Find<QPushButton>(*form, "buttDone"), Qt::LeftButton);
            return;
        }
        visit.setupError = SetOptions(form, changed, true);
        QTest::mouseClick(Find<QPushButton>(*form, "buttExport"), Qt::LeftButton);
        visit.memoAfterExport = Find<QPlainTextEdit>(*form, "Memo1")->toPlainText();
        if (closing == QLatin1String("Done")) {
            QTest::mouseClick(Find<QPushButton>(*form, "buttDone"), Qt::LeftButton);
        } else if (closing == QLatin1String("Escape")) {
            // The key goes to the report area, not to the dialog, so the row also needs the text
            // field to let Escape through.
            QTest::keyClick(Find<QPlainTextEdit>(*form, "Memo1"), Qt::Key_Escape);
        } else {
            form->close();
        }
    });

    // ShowExport is called directly, so no save dialog opens and none has a handler here. The
    // checks that follow need it to return after the dialog has closed.
    form->ShowExport(path, window.form->SiteList());
    QVERIFY2(first.setupError.isEmpty(), qPrintable(first.setupError));
    QVERIFY(!first.memoAfterExport.isEmpty());
    QVERIFY2(!form->isVisible(), "the dialog stayed open");
    QCOMPARE(Find<QPlainTextEdit>(*form, "Memo1")->toPlainText().isEmpty(), memoEmptied);

    // The same dialog object is shown again, with the options still as the first visit left them.
    // The handler now only reads the controls and clicks Done.
    form->ShowExport(path, window.form->SiteList());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    QCOMPARE(second.visits, 1);
    QVERIFY(second.memoAtShow.isEmpty());
    QCOMPARE(Describe(second.statesAtShow), Describe(changed));
    QVERIFY(second.tabAtShow);
}

void ReportDialogsTest::saveFailureReported_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("path");     // empty: a file in a folder that does not exist
    QTest::addColumn<QString>("message");  // empty: "Cannot create file" and the path

    QTest::newRow("site report, missing folder") << "FExport"
                                                 << ""
                                                 << "";
    QTest::newRow("connection report, missing folder") << "FExport2"
                                                       << ""
                                                       << "";
    // /dev/full opens normally but refuses each write for lack of space, so these rows reach a
    // failure after the file was opened, unlike the missing folder. Where the system has no such
    // device, the rows are left out.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        QTest::newRow("site report, device full") << "FExport"
                                                  << "/dev/full"
                                                  << "Stream write error";
        QTest::newRow("connection report, device full") << "FExport2"
                                                        << "/dev/full"
                                                        << "Stream write error";
    }
}

void ReportDialogsTest::saveFailureReported() {
    QFETCH(QString, dialog);
    QFETCH(QString, path);
    QFETCH(QString, message);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_report.log"), false);
    const bool missingFolder = path.isEmpty();
    // The folder "missing" is not made, so the file cannot be created. The path has to be
    // completed before the message, which ends with it.
    if (missingFolder) path = window.File("missing/report.csv");
    if (message.isEmpty()) message = QStringLiteral("Cannot create file ") + path;

    ModalAnswerer pilot;
    pilot.On(QStringLiteral("SaveDialog1"), ChooseFile(path));
    pilot.On(QStringLiteral("ErrorDisplay"), PressOk());
    DialogVisit visit;
    pilot.On(dialog, [&visit](QDialog* shown) {
        auto* form = static_cast<ExportDialog*>(shown);
        ++visit.visits;
        // The known text is put on the clipboard just before the click, so a change found
        // afterwards can only have come from this failed export.
        QApplication::clipboard()->setText(QStringLiteral("before the export"));
        QTest::mouseClick(Find<QPushButton>(*form, "buttExport"), Qt::LeftButton);
        visit.memoAfterExport = Find<QPlainTextEdit>(*form, "Memo1")->toPlainText();
        // Here a selection of even one character counts, while exportMatchesBuilder asks for the
        // whole text to be selected.
        visit.selectedAfterExport = Find<QPlainTextEdit>(*form, "Memo1")->textCursor().hasSelection();
        visit.openAfterExport = form->isVisible();
        visit.clipboardAfterExport = QApplication::clipboard()->text();
        QTest::mouseClick(Find<QPushButton>(*form, "buttDone"), Qt::LeftButton);
    });
    TriggerNow(*window.form, CommandOf(dialog));

    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    // The error box comes after the report dialog, not between it and the save dialog: the file is
    // opened on Export, not when its name is chosen.
    QCOMPARE(pilot.shown, (QStringList{"SaveDialog1", dialog, "ErrorDisplay"}));
    QCOMPARE(pilot.boxes.first().text, message);
    QCOMPARE(pilot.boxes.first().icon, QMessageBox::Critical);
    // The dialog stays open with the whole report in view, not selected; the clipboard keeps its text.
    QVERIFY(visit.openAfterExport);
    // The handler changed no options, so the expected report is the one for the initial states
    // with commas.
    QCOMPARE(visit.memoAfterExport, MemoText(ExpectedLines(*window.form, dialog, States(dialog), false)));
    QVERIFY(!visit.selectedAfterExport);
    QCOMPARE(visit.clipboardAfterExport, QStringLiteral("before the export"));
    // /dev/full exists whatever the export does, so the absence of a file can be checked only for
    // the missing folder.
    if (missingFolder) QVERIFY(!QFile::exists(path));
}

void ReportDialogsTest::showWithoutSiteList_data() {
    QTest::addColumn<QString>("dialog");

    QTest::newRow("site report") << "FExport";
    QTest::newRow("connection report") << "FExport2";
}

void ReportDialogsTest::showWithoutSiteList() {
    QFETCH(QString, dialog);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    ExportDialog* form = DialogOf(*window.form, dialog);
    // This text makes a difference visible: had ShowExport cleared or refilled the report area
    // before noticing the null list, it would be gone.
    Find<QPlainTextEdit>(*form, "Memo1")->setPlainText(QStringLiteral("typed by the user"));
    const QString path = window.File("report.csv");

    // No handler is registered, since with a null site list no dialog may open. The path must not
    // be kept either, so FileName stays empty.
    ModalAnswerer pilot;
    form->ShowExport(path, nullptr);

    QVERIFY(pilot.shown.isEmpty());
    QVERIFY(!form->isVisible());
    QCOMPARE(Find<QPlainTextEdit>(*form, "Memo1")->toPlainText(), QStringLiteral("typed by the user"));
    QVERIFY(form->FileName().isEmpty());
    QVERIFY(!QFile::exists(path));
}

void ReportDialogsTest::commandWithoutDialog_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("fileChosen");

    // Each row withholds one of the two things the command needs: the first has a file name but no
    // log, the second a log but no file name.
    for (const char* dialog : {"FExport", "FExport2"}) {
        QTest::addRow("%s before any load", dialog) << QString::fromLatin1(dialog) << false << true;
        QTest::addRow("%s, save dialog cancelled", dialog) << QString::fromLatin1(dialog) << true << false;
    }
}

void ReportDialogsTest::commandWithoutDialog() {
    QFETCH(QString, dialog);
    QFETCH(bool, loaded);
    QFETCH(bool, fileChosen);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    if (loaded) window.form->LoadLog(Fixture("chart_report.log"), false);
    const QString path = window.File("report.csv");

    ModalAnswerer pilot;
    // The save dialog opens even when no log is loaded, so it needs an answer in both rows.
    // Afterwards the command must end quietly, with neither a report dialog nor an error box.
    pilot.On(QStringLiteral("SaveDialog1"), fileChosen ? ChooseFile(path) : Reject());
    TriggerNow(*window.form, CommandOf(dialog));

    QCOMPARE(pilot.shown, QStringList{"SaveDialog1"});
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    QVERIFY(!QFile::exists(path));
}

// The .moc include below must stay in this file: the class with Q_OBJECT is declared in a .cpp, so
// its generated meta-object code has to be compiled here.
int main(int argc, char* argv[]) { return RunWindowTest<ReportDialogsTest>(argc, argv); }

#include "test_report_dialogs.moc"
