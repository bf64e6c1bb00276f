// Window tests of the loading commands: Open, Add, cancelled and failed choices, the faulty-line
// prompt and the file named at start.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "MainForm.h"
#include "WindowHarness.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

// Drives the loading commands through real windows and compares the tree, the recent files and the
// boxes shown with what each load should leave. Every test builds its own settings and window, and
// a test with a _data partner runs once per row of it. Answers to boxes are registered before the
// action that opens them, because a modal box holds up the call that shows it until it is closed.
class LoadingTest : public QObject {
    Q_OBJECT

private slots:
    // Loading commands
    void fileCommands_data();
    void fileCommands();
    void parserPromptAnswer_data();
    void parserPromptAnswer();
    void promptsComeInLineOrder();
    void startupFileLoadedOnFirstActivationOnly();
    void missingStartupFileIgnored();
    void startupFilesOpenThenAdd_data();
    void startupFilesOpenThenAdd();
};

// ---------------------------------------------------------------------------------------------
// Loading commands

void LoadingTest::fileCommands_data() {
    // Every row starts from file A already opened; the columns describe the window after the
    // second command.
    QTest::addColumn<QByteArray>("command");  // run after "&Open..." of file A
    QTest::addColumn<QString>("chosen");      // "B", "missing" or empty for Cancel
    QTest::addColumn<QStringList>("sites");
    QTest::addColumn<QStringList>("north");  // the North site row
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<bool>("failed");       // "Error opening file" shown
    QTest::addColumn<bool>("sameList");     // the shown site list object kept
    QTest::addColumn<bool>("filterReset");  // Start control back at its stored value

    // North as file A alone gives it. The three rows in which nothing gets loaded expect it
    // unchanged.
    const QStringList northA{"North", "2006-11-10", "SE", "1", "1.00"};
    // Merging sums the attempts, 1 + 1 = 2, and the minutes, 1.00 + 2.00 = 3.00, and takes the
    // later date. It works on the list already shown, so the object stays the same.
    QTest::newRow("Add merges") << QByteArray("dxFileAdd") << "B" << QStringList{"Alpha", "Charlie", "North"}
                                << QStringList{"North", "2006-11-12", "SE", "2", "3.00"}
                                << QStringList{"B", "A"} << false << true << true;
    // Only B's own figures remain and Alpha is gone, in a new list object. A stays among the
    // recent files, below B.
    QTest::newRow("Open replaces") << QByteArray("dxFileOpen") << "B" << QStringList{"Charlie", "North"}
                                   << QStringList{"North", "2006-11-12", "AL??", "1", "2.00"}
                                   << QStringList{"B", "A"} << false << false << true;
    // A cancelled choice must leave everything alone, even the edited Start date.
    QTest::newRow("Open cancelled") << QByteArray("dxFileOpen") << "" << QStringList{"Alpha", "North"}
                                    << northA << QStringList{"A"} << false << true << false;
    // A file that can't be opened must neither replace the loaded list nor enter the recent files.
    QTest::newRow("Open of a missing file")
        << QByteArray("dxFileOpen") << "missing" << QStringList{"Alpha", "North"} << northA
        << QStringList{"A"} << true << true << false;
    QTest::newRow("Add of a missing file")
        << QByteArray("dxFileAdd") << "missing" << QStringList{"Alpha", "North"} << northA << QStringList{"A"}
        << true << true << false;
}

// Opens A through the dialog, edits the Start date, then runs the row's command and compares the
// whole outcome. The edit serves as a marker: only a load that succeeds puts the stored date back.
void LoadingTest::fileCommands() {
    QFETCH(QByteArray, command);
    QFETCH(QString, chosen);
    QFETCH(QStringList, sites);
    QFETCH(QStringList, north);
    QFETCH(QStringList, recent);
    QFETCH(bool, failed);
    QFETCH(bool, sameList);
    QFETCH(bool, filterReset);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString missing = settings.File("missing.log");
    // Every token other than A and B becomes the missing path. The empty token for Cancel must not
    // get here, so it is tested before the call.
    const auto path = [&](const QString& token) {
        return token == "A" ? Fixture("ui_open_a.log") : token == "B" ? Fixture("ui_open_b.log") : missing;
    };

    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    ModalAnswerer answerer;
    // Registered for every row, though only the failing ones should need it; the number of boxes
    // seen is checked below.
    answerer.On(QStringLiteral("ErrorDisplay"), Press(QMessageBox::Ok));
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(path("A")));
    ClickToolButton(form, "dxFileOpen");
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "North"}));
    // Kept only to compare addresses. It must not be followed after the second command, which may
    // have replaced the list.
    const kelvane::TAlSiteList* first = form.SiteList();

    // A changed Start holds only until the next load.
    const QDate edited(2006, 11, 11);
    // Differs from the stored 1 November, so a reset can be told from no change. North's attempt
    // of 10 November lies before it, yet the cancelled rows still expect it: the edit alone
    // doesn't filter the tree.
    StartEdit(form)->setDate(edited);

    answerer.On(QStringLiteral("OpenDialog1"), chosen.isEmpty() ? Reject() : ChooseFile(path(chosen)));
    ClickToolButton(form, command.constData());

    // Once for opening A and once for the command under test. Open and Add share this dialog, and
    // a cancelled one counts too.
    QCOMPARE(answerer.shown.count(QStringLiteral("OpenDialog1")), 2);
    const QList<SeenBox> errors = answerer.BoxesNamed(QStringLiteral("ErrorDisplay"));
    if (failed) {
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].text, QStringLiteral("Error opening file: ") + missing);
        QCOMPARE(errors[0].icon, QMessageBox::Critical);
        QCOMPARE(errors[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    } else {
        QVERIFY(errors.isEmpty());
    }
    QVERIFY(answerer.unexpected.isEmpty());

    QVERIFY(form.SiteList());
    // Tells merging or keeping, where the object is the same, from replacing.
    QCOMPARE(form.SiteList() == first, sameList);
    QCOMPARE(Sorted(SiteNames(form)), sites);
    const QModelIndex northRow = SiteRow(form, QStringLiteral("North"));
    QVERIFY(northRow.isValid());
    QCOMPARE(RowTexts(northRow), north);
    QStringList recentPaths;
    for (const QString& token : recent) recentPaths << path(token);
    QCOMPARE(RecentFilesOf(form), recentPaths);
    // Reset after a successful Open or Add, otherwise still the edited date.
    QCOMPARE(StartEdit(form)->date(), filterReset ? kNov1 : edited);
}

// The button is carried as an int and cast back to a StandardButton when the answer is registered.
void LoadingTest::parserPromptAnswer_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("sites");

    QTest::newRow("Cancel keeps the lines before") << int(QMessageBox::Cancel) << QStringList{"Alpha"};
    QTest::newRow("OK reads on") << int(QMessageBox::Ok) << QStringList{"Alpha", "Bravo"};
}

// Loads a log with an unknown alarm and answers the prompt either way. The window is never shown,
// since LoadLog doesn't need it to be.
void LoadingTest::parserPromptAnswer() {
    QFETCH(int, answer);
    QFETCH(QStringList, sites);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ParserPrompt"), Press(QMessageBox::StandardButton(answer)));
    form.LoadLog(Fixture("ui_prompt.log"), false);

    // Exactly one prompt, whichever answer is given.
    QCOMPARE(answerer.shown, QStringList{"ParserPrompt"});
    const SeenBox& prompt = answerer.boxes.at(0);
    QCOMPARE(prompt.caption, QStringLiteral("BrelLogParser Error: Unit - unknown alarm"));
    // Line 2 of the file is blank: the number is the physical line's.
    QCOMPARE(prompt.text, QStringLiteral(R"(Line 4: "Unit 1 alarms: "SENSOR FAILURE","BOGUS"")"));
    QCOMPARE(prompt.icon, QMessageBox::NoIcon);
    QCOMPARE(prompt.buttons, QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel));

    QCOMPARE(Sorted(SiteNames(form)), sites);
    // The alarm before the unknown one on the faulty line was kept.
    QCOMPARE(RowTexts(SiteRow(form, QStringLiteral("Alpha"))),
             (QStringList{"Alpha", "2006-11-10", "SE", "1", "1.00"}));
}

// Three faulty lines, with OK for the first two and Cancel for the third, show that prompts follow
// the order of the file and that Cancel ends the reading at that point.
void LoadingTest::promptsComeInLineOrder() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString log = settings.File("three_faults.log");
    {
        // The inner block closes the file, and so writes out its buffer, before the window reads
        // it.
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "*** [0001] 10/11/2006 09:00:00 Site: D:\\Logs\\Alpha\\\nUnit 1 alarms: \"BOGUS1\"\n"
            "*** [0002] 11/11/2006 09:00:00 Site: D:\\Logs\\Bravo\\\nUnit 1 alarms: \"BOGUS2\"\n"
            "*** [0003] 12/11/2006 09:00:00 Site: D:\\Logs\\Charlie\\\nUnit 1 alarms: \"BOGUS3\"\n"
            "*** [0004] 13/11/2006 09:00:00 Site: D:\\Logs\\Delta\\\nOnline: 10\n");
    }
    TForm1 form(settings.store);
    ModalAnswerer answerer;
    int asked = 0;
    // The counter rises before the comparison: the first and second prompts see 1 and 2 and get
    // OK, the third sees 3 and gets Cancel.
    answerer.On(QStringLiteral("ParserPrompt"), [&asked](QDialog* dialog) {
        Press(++asked < 3 ? QMessageBox::Ok : QMessageBox::Cancel)(dialog);
    });
    // The prompt's Cancel stops the reading and keeps what was read: the load itself is not cancelled.
    QVERIFY(form.LoadLog(log, false));

    QStringList texts;
    for (const SeenBox& box : answerer.boxes) texts << box.text;
    QCOMPARE(texts,
             (QStringList{R"(Line 2: "Unit 1 alarms: "BOGUS1"")", R"(Line 4: "Unit 1 alarms: "BOGUS2"")",
                          R"(Line 6: "Unit 1 alarms: "BOGUS3"")"}));
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "Bravo", "Charlie"}));
    QVERIFY(answerer.unexpected.isEmpty());
}

// The constructor only takes the path; the load comes once the window is active. The second half
// activates the window again and checks that nothing is loaded twice.
void LoadingTest::startupFileLoadedOnFirstActivationOnly() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store, {Fixture("ui_open_a.log")});
    QVERIFY(!form.SiteList());

    ModalAnswerer answerer;
    QVERIFY(ShowAndWait(form));
    // The load may come after the window is reported as shown, so it is waited for.
    QTRY_VERIFY(form.SiteList());
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "North"}));
    // Unlike a file chosen with Open, one named at start is not entered in the recent files.
    QVERIFY(RecentFilesOf(form).isEmpty());

    // Another load would put the stored Start back and make a new list.
    const kelvane::TAlSiteList* loaded = form.SiteList();
    const QDate edited(2006, 11, 5);
    StartEdit(form)->setDate(edited);
    form.hide();
    QVERIFY(ShowAndWait(form));
    // Showing the window again may not bring an activation on every platform, so one is sent
    // directly. The call after it handles whatever that has queued.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    QCoreApplication::processEvents();

    // The same object and the edited date together rule out a second load.
    QCOMPARE(form.SiteList(), loaded);
    QCOMPARE(StartEdit(form)->date(), edited);
    QVERIFY(answerer.shown.isEmpty());
}

// The path is never created. Where Open reports a missing file in a box, a missing file at start
// leaves an empty window and no message box.
void LoadingTest::missingStartupFileIgnored() {
    TempSettings settings;
    TForm1 form(settings.store, {settings.File("not-there.log")});
    ModalAnswerer answerer;
    QVERIFY(ShowAndWait(form));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    QCoreApplication::processEvents();

    QVERIFY(answerer.shown.isEmpty());
    QVERIFY(!form.SiteList());
    QCOMPARE(TreeOf(form)->model()->rowCount(), 0);
}

// The first file is loaded as by Open and the later ones as by Add, so the first row expects the
// same North figures as adding B to A.
void LoadingTest::startupFilesOpenThenAdd_data() {
    QTest::addColumn<QStringList>("files");  // "A", "B" or "missing"
    QTest::addColumn<QStringList>("sites");
    QTest::addColumn<QStringList>("north");  // the North site row
    QTest::addColumn<QString>("status");     // with <missing> for the missing file's path

    QTest::newRow("first opened, second added")
        << QStringList{"A", "B"} << QStringList{"Alpha", "Charlie", "North"}
        << QStringList{"North", "2006-11-12", "SE", "2", "3.00"} << QString();
    // B comes after the missing file and its site Charlie is not expected: loading stops at the
    // first file that can't be read and keeps what came before.
    QTest::newRow("a missing second file keeps the first")
        << QStringList{"A", "missing", "B"} << QStringList{"Alpha", "North"}
        << QStringList{"North", "2006-11-10", "SE", "1", "1.00"}
        << QStringLiteral("<missing> cannot be read; it was not added");
}

// Hands all the paths to the constructor and waits for the sites, since loading starts only when
// the window is active.
void LoadingTest::startupFilesOpenThenAdd() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, sites);
    QFETCH(QStringList, north);
    QFETCH(QString, status);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString missing = settings.File("missing.log");
    QStringList paths;
    for (const QString& token : files)
        paths << (token == "A"   ? Fixture("ui_open_a.log")
                  : token == "B" ? Fixture("ui_open_b.log")
                                 : missing);

    TForm1 form(settings.store, paths);
    ModalAnswerer answerer;
    QVERIFY(ShowAndWait(form));
    QTRY_COMPARE(Sorted(SiteNames(form)), sites);
    QCOMPARE(RowTexts(SiteRow(form, QStringLiteral("North"))), north);
    // QString::replace changes the string it is called on, so a copy of the fetched value is used.
    // A row without a status leaves the text unchecked.
    if (!status.isEmpty()) QCOMPARE(StatusTextOf(form), QString(status).replace("<missing>", missing));
    // Holds for the missing file too, which is reported in the status bar alone.
    QVERIFY(answerer.shown.isEmpty());
}

int main(int argc, char* argv[]) { return RunWindowTest<LoadingTest>(argc, argv); }

#include "test_loading.moc"
