// Widget tests of the main window: stored settings, recent files, the loading commands, the site
// tree's texts, colours and order, Refresh and Expand/Collapse. The window runs on the offscreen
// platform; modal boxes and the file dialog are answered from the test while they are open.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "KelvaneApplication.h"
#include "MainForm.h"
#include "WindowTestSupport.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

// Both dates frame the stored filter in the tests that load fixture logs. A test writes them to
// the settings before it builds the form, which reads its controls from there.
const QDate kNov1(2006, 11, 1);
const QDate kNov30(2006, 11, 30);

// Runs an action from the event loop, as a menu or a shortcut does, so that a failure reaches the
// application's error display instead of the test.
void TriggerFromEventLoop(QAction* action) {
    // The action is also the context object, so the queued call is dropped if the action is
    // destroyed before the event loop reaches it.
    QMetaObject::invokeMethod(
        action, [action] { action->trigger(); }, Qt::QueuedConnection);
    // Delivers the queued trigger. When the command opens a modal dialog, this call returns only
    // after that dialog has closed, so the caller can check the outcome on its next line.
    QCoreApplication::processEvents();
}

// A QVERIFY2 in a helper returns from the helper alone: a missing action marks the test as failed,
// but the calling test runs on to its next check.
void Trigger(const TForm1& form, const char* actionName) {
    QAction* action = Find<QAction>(form, actionName);
    QVERIFY2(action, actionName);
    TriggerFromEventLoop(action);
}

// Reports failure as a result instead of verifying here, so that the caller's QVERIFY ends the
// test itself.
bool ShowAndWait(TForm1& form) {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return false;
    // Runs what showing the window has queued, so the caller sees the state after it.
    QCoreApplication::processEvents();
    return true;
}

// Texts of the five columns of a tree row as displayed.
QStringList RowTexts(const QModelIndex& row) {
    // The row must be a valid index: an invalid one has no model, and the loop asks the model for
    // its column count. Tests whose site may be absent check the index first.
    QStringList texts;
    for (int column = 0; column < row.model()->columnCount(row.parent()); ++column) {
        texts << row.siblingAtColumn(column).data().toString();
    }
    return texts;
}

// Texts of one column over the site rows, in the order shown.
QStringList SiteColumn(const TForm1& form, int column) {
    // Counting rows without a parent gives the top level only, which holds the sites; their units
    // are children and stay out of the list.
    const QAbstractItemModel* model = TreeOf(form)->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
    return texts;
}

QStringList SiteNames(const TForm1& form) { return SiteColumn(form, 0); }

// Compares the displayed name exactly, including letter case, and returns the cell in column 0, or
// an invalid index when no site matches. The index is not persistent, so fetch it again after
// anything that rebuilds or sorts the tree.
QModelIndex SiteRow(const TForm1& form, const QString& name) {
    const QAbstractItemModel* model = TreeOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name) return index;
    }
    return {};
}

// Works on its own copy. It serves the checks that ask which sites are present, where the order
// shown depends on the tree's current sort column and is not under test.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// The recent-file entry of the File menu at a position, or null.
QAction* RecentEntry(const TForm1& form, int position) {
    // Entries replaced by a newer list may linger until deleted; only those in a menu count.
    for (QAction* action : form.findChildren<QAction*>(QStringLiteral("dxMRU%1").arg(position))) {
        if (!action->associatedObjects().isEmpty()) return action;
    }
    return nullptr;
}

// The recent-file paths as the File menu offers them, in order.
QStringList RecentMenuPaths(const TForm1& form) {
    QStringList paths;
    // Positions run from 0 and the first one without an entry ends the loop, so a gap in the
    // numbering would shorten the result and fail the comparison.
    for (int i = 0; const QAction* action = RecentEntry(form, i); ++i) paths << action->data().toString();
    return paths;
}

bool IsGrey(const QModelIndex& cell) {
    // A cell without a colour of its own gives an invalid variant and counts as not grey;
    // otherwise the colour has to be exactly 128, 128, 128.
    const QVariant colour = cell.data(Qt::ForegroundRole);
    return colour.isValid() && colour.value<QColor>() == QColor(128, 128, 128);
}

// The strict form, for cells that must be italic and nothing else. Cells that must not be italic
// are tested with IsItalic instead, because a bold italic font would make this function return
// false and slip through.
bool IsItalicOnly(const QModelIndex& cell) {
    const QVariant font = cell.data(Qt::FontRole);
    if (!font.isValid()) return false;
    const QFont f = font.value<QFont>();
    return f.italic() && !f.bold() && !f.underline() && !f.strikeOut();
}

bool IsItalic(const QModelIndex& cell) {
    const QVariant font = cell.data(Qt::FontRole);
    return font.isValid() && font.value<QFont>().italic();
}

// What a message box showed when the test answered it.
struct SeenBox {
    // The values are copied before the box is answered, since the box itself may be gone by the
    // time the test looks at them.
    QString name;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers the dialogs and message boxes that the window opens, from inside their modal loops:
// each is found by its object name and handed to the answer given for that name. A dialog with no
// answer is rejected and noted, so that a box nobody expected fails the test instead of hanging it.
class DialogAnswerer : public QObject {
public:
    using Answer = std::function<void(QDialog*)>;

    DialogAnswerer() {
        // The timer also fires inside the event loop that a modal dialog runs. That is how an
        // answer gets through while the test's own code is still waiting for the command to
        // return.
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(10);
    }

    // An answer stays in force for each later dialog of that name until another call replaces it.
    // fileCommands relies on this to choose file A first and then something else in the same file
    // dialog.
    void On(const QString& name, Answer answer) { answers_[name] = std::move(answer); }

    // A box still open at the next poll is recorded again, so a result of size one also shows that
    // the first answer closed it.
    QList<SeenBox> BoxesNamed(const QString& name) const {
        QList<SeenBox> found;
        for (const SeenBox& box : boxes) {
            if (box.name == name) found << box;
        }
        return found;
    }

    // Gets one entry per poll that finds a dialog, not one per dialog. A comparison with a single
    // name therefore fails too when the dialog needed several answers.
    QStringList dialogs;     // object names of the dialogs answered, in order
    QList<SeenBox> boxes;    // the message boxes among them
    QStringList unexpected;  // dialogs that had no answer

private:
    // Handles one dialog per tick: the first visible one that is not a progress window. It is
    // recorded first, then answered or rejected.
    void Poll() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            // The load's progress window closes by itself.
            if (!dialog || !dialog->isVisible() || qobject_cast<QProgressDialog*>(dialog)) continue;
            const QString name = dialog->objectName();
            // Recorded before the answer runs, because the answer normally closes the dialog.
            dialogs << name;
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                boxes << SeenBox{name, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            }
            // With no count yet, this is the first answerable poll of the dialog, so the handler
            // that clears its count is connected here. Later polls of the same open dialog find
            // the count and do not connect again.
            if (!tries_.contains(dialog)) {
                // A later dialog may be built at the same address; its count starts afresh.
                connect(dialog, &QDialog::finished, this, [this, dialog] { tries_.erase(dialog); });
            }
            const auto answer = answers_.find(name);
            // The count goes up only for dialogs that have an answer. Polls one to three run the
            // answer; at the fourth the count is 4, so the dialog is noted as having stayed open
            // and is rejected, which keeps a useless answer from hanging the test.
            if (answer != answers_.end() && ++tries_[dialog] > 3) {
                unexpected << name + QStringLiteral(" (stayed open)");
                dialog->reject();
            } else if (answer == answers_.end()) {
                unexpected << name;
                dialog->reject();
            } else {
                // The dialog may be closed or even destroyed by its answer, so nothing touches the
                // pointer afterwards.
                answer->second(dialog);
            }
            // Leaves the loop because the list of windows was taken before the answer ran, and its
            // remaining pointers may no longer be valid. Other open dialogs wait for the next
            // tick.
            return;
        }
    }

    QTimer timer_;
    std::map<QString, Answer> answers_;
    // Keyed by address purely for counting; the pointer is not followed through this map, and the
    // entry goes when the dialog finishes.
    std::map<QDialog*, int> tries_;
};

// Clicks the named standard button. A dialog that is not a message box, or a box without that
// button, is rejected so that the modal loop ends and the test's later checks can report the
// difference.
DialogAnswerer::Answer Press(QMessageBox::StandardButton which) {
    return [which](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QAbstractButton* button = box ? box->button(which) : nullptr;
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            dialog->reject();
        }
    };
}

DialogAnswerer::Answer ChooseFile(const QString& path) {
    // The path is captured by value, since the answer runs later, from the poll timer, when the
    // caller's string may no longer exist.
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            dialog->reject();
            return;
        }
        // Typed as a user would; a selection made by the test would race the folder's listing.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The line edit with this object name belongs to Qt's own file dialog. If it cannot be
        // found, the path is handed over through selectFile.
        if (name) {
            name->setText(path);
        } else {
            files->selectFile(path);
        }
        dialog->accept();  // QFileDialog's own accept, reached through the public base
    };
}

DialogAnswerer::Answer Cancel() {
    return [](QDialog* dialog) { dialog->reject(); };
}

}  // namespace

// Qt Test runs the private slots one after another, and a slot with a partner ending in _data once
// for each row that partner adds. Each test builds its own settings and its own window, so no
// state passes from one test or row to the next. The usual path is to store settings, build the
// form, register answers, run a command, then compare the tree, the controls and the store.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Stored settings
    void firstRunDefaults();
    void filterSettingsRoundTrip_data();
    void filterSettingsRoundTrip();
    void editedFilterStoredRelativeToToday();
    void recentFilesStoredAsCommaText_data();
    void recentFilesStoredAsCommaText();
    void windowPlacementRestored_data();
    void windowPlacementRestored();

    // Recent files
    void openPutsFileInRecentList_data();
    void openPutsFileInRecentList();
    void recentEntryClick_data();
    void recentEntryClick();

    // Loading commands
    void fileCommands_data();
    void fileCommands();
    void parserPromptAnswer_data();
    void parserPromptAnswer();
    void startupFileLoadedOnFirstActivationOnly();
    void missingStartupFileIgnored();

    // The site tree
    void treeColumns();
    void treeRowTexts_data();
    void treeRowTexts();
    void alarmsSortedDescendingAtStart();
    void headerClickSorts_data();
    void headerClickSorts();
    void refreshAppliesControls_data();
    void refreshAppliesControls();
    void refreshBeforeAnyLoad();
    void expandCollapse_data();
    void expandCollapse();
};

// ---------------------------------------------------------------------------------------------
// Stored settings

void MainWindowTest::firstRunDefaults() {
    // The settings are declared before the form so that they outlive it: the form writes its
    // filter and recent files back to this store while it is being destroyed.
    TempSettings settings;
    TForm1 form(settings.store);

    QCOMPARE(StartEdit(form)->date(), Today());
    QCOMPARE(EndEdit(form)->date(), Today());
    QCOMPARE(DaysSpin(form)->value(), 1);
    QVERIFY(RecentFilesOf(form).isEmpty());
    QVERIFY(RecentMenuPaths(form).isEmpty());
    QCOMPARE(form.geometry(), QRect(270, 196, 790, 605));
    // The two literals are joined at compile time, so KELVANE_VERSION has to be a string literal
    // macro.
    QCOMPARE(form.windowTitle(), QStringLiteral("Kelvane " KELVANE_VERSION));
    // Before any load there is no site list at all, which is different from an empty one.
    QVERIFY(!form.SiteList());
    QCOMPARE(TreeOf(form)->model()->rowCount(), 0);
}

void MainWindowTest::filterSettingsRoundTrip_data() {
    // The start and end texts are day counts back from today: "9" means nine days ago and "-2" two
    // days ahead. The integer columns give what the controls should show, and the last column what
    // the form writes back when it closes.
    QTest::addColumn<QString>("storedStart");  // a null text: nothing stored
    QTest::addColumn<QString>("storedEnd");
    QTest::addColumn<QString>("storedDays");
    QTest::addColumn<int>("startBefore");  // days before today shown in the Start control
    QTest::addColumn<int>("endBefore");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("written");  // Start, End, Days stored at exit

    // A null text keeps the key out of the store. The defaults are today, today and 1, and they
    // are written at exit even though nobody edited them.
    QTest::newRow("nothing stored") << QString() << QString() << QString() << 0 << 0 << 1
                                    << QStringList{"0", "0", "1"};
    QTest::newRow("Start 9 and End 1 days back") << "9"
                                                 << "1"
                                                 << "3" << 9 << 1 << 3 << QStringList{"9", "1", "3"};
    QTest::newRow("End in the future") << "0"
                                       << "-2"
                                       << "1" << 0 << -2 << 1 << QStringList{"0", "-2", "1"};
    // Text that does not convert falls back to the default of 1, and the exit write replaces the
    // unusable text with that default.
    QTest::newRow("Days not a number") << "4"
                                       << "2"
                                       << "abc" << 4 << 2 << 1 << QStringList{"4", "2", "1"};
    // Neither text is cut down to its leading number: "1.5" does not become 1 and "7x" does not
    // become 7. Both count as 0, which is today.
    QTest::newRow("dates not whole numbers") << "1.5"
                                             << "7x"
                                             << "2" << 0 << 0 << 2 << QStringList{"0", "0", "2"};
    // Zero is a value in its own right for Days and must not be mistaken for a missing one, which
    // would give 1.
    QTest::newRow("Days 0") << "3"
                            << "3"
                            << "0" << 3 << 3 << 0 << QStringList{"3", "3", "0"};
}

// Puts the texts in the store, builds a form and checks its controls, then destroys the form and
// checks what it left in the store.
void MainWindowTest::filterSettingsRoundTrip() {
    QFETCH(QString, storedStart);
    QFETCH(QString, storedEnd);
    QFETCH(QString, storedDays);
    QFETCH(int, startBefore);
    QFETCH(int, endBefore);
    QFETCH(int, days);
    QFETCH(QStringList, written);

    TempSettings settings;
    const auto store = [&](const char* key, const QString& value) {
        // Tests for null, not for empty, so that a row can tell a key that was never stored from
        // one holding an empty text.
        if (!value.isNull()) settings.store.setValue(QLatin1String(key), value);
    };
    store("Filter/Start", storedStart);
    store("Filter/End", storedEnd);
    store("Filter/Days", storedDays);

    // Held by pointer so that the test can destroy the form at a chosen moment; the values are
    // written then, and the store is read right after.
    auto form = std::make_unique<TForm1>(settings.store);
    QCOMPARE(StartEdit(*form)->date(), Today().addDays(-startBefore));
    QCOMPARE(EndEdit(*form)->date(), Today().addDays(-endBefore));
    QCOMPARE(DaysSpin(*form)->value(), days);
    form.reset();

    const QStringList stored{settings.store.value(QStringLiteral("Filter/Start")).toString(),
                             settings.store.value(QStringLiteral("Filter/End")).toString(),
                             settings.store.value(QStringLiteral("Filter/Days")).toString()};
    QCOMPARE(stored, written);
}

// Dates picked in the controls are stored by their distance from today: 30 days back gives "30"
// and three days ahead gives "-3". The sign is the reverse of the one passed to addDays.
void MainWindowTest::editedFilterStoredRelativeToToday() {
    TempSettings settings;
    auto form = std::make_unique<TForm1>(settings.store);
    StartEdit(*form)->setDate(Today().addDays(-30));
    EndEdit(*form)->setDate(Today().addDays(3));
    DaysSpin(*form)->setValue(7);
    form.reset();

    QCOMPARE(settings.store.value(QStringLiteral("Filter/Start")).toString(), QStringLiteral("30"));
    QCOMPARE(settings.store.value(QStringLiteral("Filter/End")).toString(), QStringLiteral("-3"));
    QCOMPARE(settings.store.value(QStringLiteral("Filter/Days")).toString(), QStringLiteral("7"));
}

void MainWindowTest::recentFilesStoredAsCommaText_data() {
    QTest::addColumn<QString>("stored");  // a null text: nothing stored
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("written");

    // The expected text is empty but not null. The key has to exist after the form closes, even
    // with no recent files.
    QTest::newRow("nothing stored") << QString() << QStringList{} << QString("");
    // An unquoted blank separates entries, so a path containing one has to stay in double quotes
    // when it is written back.
    QTest::newRow("path with a blank")
        << R"("/srv/plant logs/site a.log")" << QStringList{"/srv/plant logs/site a.log"}
        << R"("/srv/plant logs/site a.log")";
    QTest::newRow("two plain paths") << "/logs/a.log,/logs/b.log" << QStringList{"/logs/a.log", "/logs/b.log"}
                                     << "/logs/a.log,/logs/b.log";
    // Inside a quoted entry a doubled quote stands for one quote, so /logs/say""hi"".log between
    // quotes reads as /logs/say"hi".log. The comma in the first path does not split it, because
    // that path is quoted as well.
    QTest::newRow("comma and double quote")
        << R"("/logs/x,y.log","/logs/say""hi"".log")" << QStringList{"/logs/x,y.log", R"(/logs/say"hi".log)"}
        << R"("/logs/x,y.log","/logs/say""hi"".log")";
    // Blanks are accepted as separators on reading, but the list is written back with commas.
    QTest::newRow("separated by blanks")
        << "/logs/a.log /logs/b.log" << QStringList{"/logs/a.log", "/logs/b.log"}
        << "/logs/a.log,/logs/b.log";
    // The surplus entry is cut from the end of the list on reading, so the sixth path is also gone
    // from the store after the form closes.
    QTest::newRow("six stored, five kept") << "/1.log,/2.log,/3.log,/4.log,/5.log,/6.log"
                                           << QStringList{"/1.log", "/2.log", "/3.log", "/4.log", "/5.log"}
                                           << "/1.log,/2.log,/3.log,/4.log,/5.log";
}

void MainWindowTest::recentFilesStoredAsCommaText() {
    QFETCH(QString, stored);
    QFETCH(QStringList, paths);
    QFETCH(QString, written);

    TempSettings settings;
    if (!stored.isNull()) settings.store.setValue(QStringLiteral("Files/MRU"), stored);

    auto form = std::make_unique<TForm1>(settings.store);
    QCOMPARE(RecentFilesOf(*form), paths);
    QCOMPARE(RecentMenuPaths(*form), paths);
    form.reset();

    const QVariant value = settings.store.value(QStringLiteral("Files/MRU"));
    // Needed next to the text comparison: a missing key would also read as an empty string and
    // pass it.
    QVERIFY(value.isValid());
    QCOMPARE(value.toString(), written);
}

void MainWindowTest::windowPlacementRestored_data() {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("moved and resized") << false;
    QTest::newRow("maximized") << true;
}

// The first form is placed, optionally maximized, and closed through its Exit command; a second
// form on the same store must then come up in the same state.
void MainWindowTest::windowPlacementRestored() {
    QFETCH(bool, maximized);
    const QRect placed(60, 80, 500, 400);

    TempSettings settings;
    {
        // The inner block destroys this form before the second one is built, so everything it
        // saves is in the store by then.
        TForm1 form(settings.store);
        QVERIFY(ShowAndWait(form));
        form.setGeometry(placed);
        QTRY_COMPARE(form.geometry(), placed);
        // Maximizing waits until the placement has taken effect, because that placement is the
        // normal geometry the second form is expected to remember.
        if (maximized) {
            form.showMaximized();
            QTRY_VERIFY(form.isMaximized());
        }
        Trigger(form, "dxFileExit");
        QVERIFY(!form.isVisible());
    }

    settings.store.beginGroup(QStringLiteral("Settings/TForm1"));
    QVERIFY(!settings.store.childKeys().isEmpty());
    // Closes the group before the second form uses the same store; otherwise its keys would be
    // looked up below this group.
    settings.store.endGroup();

    TForm1 restored(settings.store);
    QVERIFY(ShowAndWait(restored));
    QCOMPARE(restored.isMaximized(), maximized);
    // The normal geometry is the one outside the maximized state, so the same rectangle is
    // expected in both rows.
    QCOMPARE(restored.normalGeometry(), placed);
}

// ---------------------------------------------------------------------------------------------
// Recent files

void MainWindowTest::openPutsFileInRecentList_data() {
    QTest::addColumn<QStringList>("before");  // file names in the temporary folder
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("new file on top") << QStringList{"a.log", "b.log"} << "c.log"
                                     << QStringList{"c.log", "a.log", "b.log"};
    QTest::newRow("listed file moves to the top")
        << QStringList{"a.log", "b.log", "c.log"} << "c.log" << QStringList{"c.log", "a.log", "b.log"};
    QTest::newRow("top file stays") << QStringList{"a.log", "b.log"} << "a.log"
                                    << QStringList{"a.log", "b.log"};
    // Paths are compared with their letter case: C.log goes on top as a new entry, and c.log stays
    // where it was.
    QTest::newRow("other letter case is another file") << QStringList{"a.log", "b.log", "c.log"} << "C.log"
                                                       << QStringList{"C.log", "a.log", "b.log", "c.log"};
    // The list holds five, so the new entry pushes out the last one, e.log.
    QTest::newRow("sixth file drops the oldest")
        << QStringList{"a.log", "b.log", "c.log", "d.log", "e.log"} << "f.log"
        << QStringList{"f.log", "a.log", "b.log", "c.log", "d.log"};
    // Moving an entry that is already listed must not cost another its place: d.log goes to the
    // top and all five remain.
    QTest::newRow("listed file in a full list")
        << QStringList{"a.log", "b.log", "c.log", "d.log", "e.log"} << "d.log"
        << QStringList{"d.log", "a.log", "b.log", "c.log", "e.log"};
}

void MainWindowTest::openPutsFileInRecentList() {
    QFETCH(QStringList, before);
    QFETCH(QString, opened);
    QFETCH(QStringList, after);

    TempSettings settings;
    const auto paths = [&](const QStringList& names) {
        QStringList full;
        for (const QString& name : names) full << settings.dir.filePath(name);
        return full;
    };
    // The files are created empty. They have to exist for the open to succeed, but their content
    // does not matter to the recent list.
    for (const QString& name : before + QStringList{opened}) {
        QFile file(settings.dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The paths are joined without quotes, so this setup needs a temporary folder whose path
    // contains no blank, comma or double quote.
    settings.store.setValue(QStringLiteral("Files/MRU"), paths(before).join(QLatin1Char(',')));

    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    DialogAnswerer answerer;
    // Registered before the click, because the click comes back only after the file dialog has
    // been answered.
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(settings.dir.filePath(opened)));
    ClickToolButton(form, "dxFileOpen");

    // Exactly one dialog also means that opening an empty file raised no error box or prompt.
    QCOMPARE(answerer.dialogs, QStringList{"OpenDialog1"});
    QCOMPARE(RecentFilesOf(form), paths(after));
    QCOMPARE(RecentMenuPaths(form), paths(after));
}

void MainWindowTest::recentEntryClick_data() {
    QTest::addColumn<QStringList>(
        "recent");  // "A", "B" the fixture logs, "missing" a deleted file, "folder" a folder
    QTest::addColumn<bool>("openAFirst");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<QStringList>("sites");

    // Log A alone shows Alpha and North, log B alone Charlie and North. The union of three sites
    // shows that the clicked file joined what was there instead of replacing it.
    QTest::newRow("existing file is added")
        << QStringList{"A", "B"} << true << 1 << false << QStringList{"Alpha", "Charlie", "North"};
    QTest::newRow("existing file, nothing shown yet")
        << QStringList{"A", "B"} << false << 1 << false << QStringList{"Charlie", "North"};
    QTest::newRow("missing file") << QStringList{"A", "missing"} << true << 1 << true
                                  << QStringList{"Alpha", "North"};
    // A folder exists on disk but is not a file, and it has to be reported in the same way as a
    // missing one.
    QTest::newRow("folder, not a file")
        << QStringList{"folder", "A"} << true << 0 << true << QStringList{"Alpha", "North"};
}

void MainWindowTest::recentEntryClick() {
    QFETCH(QStringList, recent);
    QFETCH(bool, openAFirst);
    QFETCH(int, clicked);
    QFETCH(bool, notFound);
    QFETCH(QStringList, sites);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    QStringList paths;
    for (const QString& token : recent) {
        paths << (token == "A"        ? Fixture("ui_open_a.log")
                  : token == "B"      ? Fixture("ui_open_b.log")
                  : token == "folder" ? settings.dir.path()
                                      : settings.File("gone.log"));
    }
    settings.store.setValue(QStringLiteral("Files/MRU"), paths.join(QLatin1Char(',')));

    TForm1 form(settings.store);
    if (openAFirst) form.LoadLog(Fixture("ui_open_a.log"), false);
    // Null when nothing was loaded beforehand; the identity check further down is then skipped.
    const kelvane::TAlSiteList* shown = form.SiteList();

    DialogAnswerer answerer;
    answerer.On(QStringLiteral("FileNotFound"), Press(QMessageBox::Ok));
    // No row expects this box. Giving it an answer closes it if it does appear, and its name then
    // makes the comparison of the dialogs fail.
    answerer.On(QStringLiteral("ErrorDisplay"), Press(QMessageBox::Ok));
    QAction* entry = RecentEntry(form, clicked);
    QVERIFY(entry);
    TriggerFromEventLoop(entry);

    // A file that loads must open no dialog at all, and a missing one only the box for missing
    // files.
    QCOMPARE(answerer.dialogs, notFound ? QStringList{"FileNotFound"} : QStringList{});
    const QList<SeenBox> boxes = answerer.BoxesNamed(QStringLiteral("FileNotFound"));
    if (notFound) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Open"));
        QCOMPARE(boxes[0].text, paths.at(clicked) + QStringLiteral("\r\nFile not found"));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    } else {
        QVERIFY(boxes.isEmpty());
    }
    // The same object must still be shown, both after adding to it and after a file that was not
    // found.
    if (shown) QCOMPARE(form.SiteList(), shown);
    QCOMPARE(Sorted(SiteNames(form)), sites);
    // Clicking an entry neither moves it to the top nor removes it, even when its file is missing.
    // This differs from the Open command, which puts its file first.
    QCOMPARE(RecentFilesOf(form), paths);
    QCOMPARE(RecentMenuPaths(form), paths);
}

// ---------------------------------------------------------------------------------------------
// Loading commands

void MainWindowTest::fileCommands_data() {
    QTest::addColumn<QByteArray>("command");  // run after "&Open..." of file A
    QTest::addColumn<QString>("chosen");      // "B", "missing" or empty for Cancel
    QTest::addColumn<QStringList>("sites");
    QTest::addColumn<QStringList>("north");  // the North site row
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<bool>("failed");       // "Error opening file" shown
    QTest::addColumn<bool>("sameList");     // the shown site list object kept
    QTest::addColumn<bool>("filterReset");  // Start control back at its stored value

    // The row as it stands after loading A alone. Its connection of 10 November lies before the
    // edited Start of 11 November, so a recalculation with the edited date would have dropped it;
    // the unchanged row shows that the tree was left alone.
    const QStringList northA{"North", "2006-11-10", "SE", "1", "1.00"};
    // The counts add up: one connection of 1.00 minute from A and one of 2.00 from B give 2 and
    // 3.00, with the later date. Counting both needs Start back at 1 November, since A's
    // connection is on the 10th.
    QTest::newRow("Add merges") << QByteArray("dxFileAdd") << "B" << QStringList{"Alpha", "Charlie", "North"}
                                << QStringList{"North", "2006-11-12", "SE", "2", "3.00"}
                                << QStringList{"B", "A"} << false << true << true;
    // Only B counts here, so North has one connection of 2.00 minutes and its own alarm text, and
    // the list is a new object.
    QTest::newRow("Open replaces") << QByteArray("dxFileOpen") << "B" << QStringList{"Charlie", "North"}
                                   << QStringList{"North", "2006-11-12", "AL??", "1", "2.00"}
                                   << QStringList{"B", "A"} << false << false << true;
    // Cancelling changes nothing: same list, same recent files, and the edited Start stays in the
    // control.
    QTest::newRow("Open cancelled") << QByteArray("dxFileOpen") << "" << QStringList{"Alpha", "North"}
                                    << northA << QStringList{"A"} << false << true << false;
    QTest::newRow("Open of a missing file")
        << QByteArray("dxFileOpen") << "missing" << QStringList{"Alpha", "North"} << northA
        << QStringList{"A"} << true << true << false;
    // A failed load must leave the window as a cancelled one does, apart from the error box, and
    // must not put the missing path into the recent files.
    QTest::newRow("Add of a missing file")
        << QByteArray("dxFileAdd") << "missing" << QStringList{"Alpha", "North"} << northA << QStringList{"A"}
        << true << true << false;
}

void MainWindowTest::fileCommands() {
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
    // This file is not created, so choosing it makes the load fail.
    const QString missing = settings.File("missing.log");
    const auto path = [&](const QString& token) {
        return token == "A" ? Fixture("ui_open_a.log") : token == "B" ? Fixture("ui_open_b.log") : missing;
    };

    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    DialogAnswerer answerer;
    answerer.On(QStringLiteral("ErrorDisplay"), Press(QMessageBox::Ok));
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(path("A")));
    ClickToolButton(form, "dxFileOpen");
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "North"}));
    const kelvane::TAlSiteList* first = form.SiteList();

    // A changed Start holds only until the next load.
    const QDate edited(2006, 11, 11);
    StartEdit(form)->setDate(edited);

    // Replaces the answer that chose A, so the second file dialog gets this one.
    answerer.On(QStringLiteral("OpenDialog1"), chosen.isEmpty() ? Cancel() : ChooseFile(path(chosen)));
    ClickToolButton(form, command.constData());

    // One dialog for the first Open and one for the command under test. A file dialog that stayed
    // open would be counted more often.
    QCOMPARE(answerer.dialogs.count(QStringLiteral("OpenDialog1")), 2);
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
    // The old pointer is only compared, not followed, because the list it pointed to may be gone
    // once Open has put a new one in its place.
    QCOMPARE(form.SiteList() == first, sameList);
    QCOMPARE(Sorted(SiteNames(form)), sites);
    const QModelIndex northRow = SiteRow(form, QStringLiteral("North"));
    QVERIFY(northRow.isValid());
    QCOMPARE(RowTexts(northRow), north);
    QStringList recentPaths;
    for (const QString& token : recent) recentPaths << path(token);
    QCOMPARE(RecentFilesOf(form), recentPaths);
    // A successful load puts the stored Start of 1 November back into the control; a cancelled or
    // failed one leaves the edit.
    QCOMPARE(StartEdit(form)->date(), filterReset ? kNov1 : edited);
}

void MainWindowTest::parserPromptAnswer_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("sites");

    // Cancel ends the reading at the faulty line but does not discard the load: Alpha, read before
    // it, is still shown, while Bravo further down is not reached.
    QTest::newRow("Cancel keeps the lines before") << int(QMessageBox::Cancel) << QStringList{"Alpha"};
    QTest::newRow("OK reads on") << int(QMessageBox::Ok) << QStringList{"Alpha", "Bravo"};
}

void MainWindowTest::parserPromptAnswer() {
    QFETCH(int, answer);
    QFETCH(QStringList, sites);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    DialogAnswerer answerer;
    answerer.On(QStringLiteral("ParserPrompt"), Press(QMessageBox::StandardButton(answer)));
    // The prompt appears while the file is being read, so this call returns only after the answer
    // has been given.
    form.LoadLog(Fixture("ui_prompt.log"), false);

    // One prompt in all. With OK the reading goes on, and no further line of the file may raise
    // another.
    QCOMPARE(answerer.dialogs, QStringList{"ParserPrompt"});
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

void MainWindowTest::startupFileLoadedOnFirstActivationOnly() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store, Fixture("ui_open_a.log"));
    // The path is only remembered by the constructor; loading waits until the window becomes
    // active.
    QVERIFY(!form.SiteList());

    // Has no answers registered, so any dialog would be rejected and recorded, and the last check
    // would fail.
    DialogAnswerer answerer;
    QVERIFY(ShowAndWait(form));
    // Polls, because the load may still be under way or pending when the window is first exposed.
    QTRY_VERIFY(form.SiteList());
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "North"}));
    // A file given at startup is loaded without entering the recent files.
    QVERIFY(RecentFilesOf(form).isEmpty());

    // Another load would put the stored Start back and make a new list.
    const kelvane::TAlSiteList* loaded = form.SiteList();
    const QDate edited(2006, 11, 5);
    StartEdit(form)->setDate(edited);
    form.hide();
    QVERIFY(ShowAndWait(form));
    // Sent by hand so that an activation is certain to reach the form a second time, whatever
    // showing it again does on this platform.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    QCoreApplication::processEvents();

    QCOMPARE(form.SiteList(), loaded);
    QCOMPARE(StartEdit(form)->date(), edited);
    QVERIFY(answerer.dialogs.isEmpty());
}

// A startup file that does not exist is passed over silently, without the error box that Open and
// Add show for a missing file.
void MainWindowTest::missingStartupFileIgnored() {
    TempSettings settings;
    TForm1 form(settings.store, settings.File("not-there.log"));
    DialogAnswerer answerer;
    QVERIFY(ShowAndWait(form));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    QCoreApplication::processEvents();

    QVERIFY(answerer.dialogs.isEmpty());
    QVERIFY(!form.SiteList());
    QCOMPARE(TreeOf(form)->model()->rowCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// The site tree

void MainWindowTest::treeColumns() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    form.LoadLog(Fixture("ui_open_a.log"), false);

    const QAbstractItemModel* model = TreeOf(form)->model();
    QStringList captions;
    for (int column = 0; column < model->columnCount(); ++column) {
        captions << model->headerData(column, Qt::Horizontal).toString();
    }
    QCOMPARE(captions, (QStringList{"Site/Unit", "Date/Time", "Alarms", "Conns", "Mins"}));

    // Counts and minutes are right-aligned, the texts left-aligned.
    const QModelIndex north = SiteRow(form, QStringLiteral("North"));
    // The first unit below North; the alignment has to hold for unit rows as well as for site
    // rows.
    const QModelIndex unit = model->index(0, 0, north);
    for (const QModelIndex& row : {north, unit}) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const auto alignment =
                Qt::Alignment(row.siblingAtColumn(column).data(Qt::TextAlignmentRole).toInt());
            // Columns 3 and 4 are the counts and the minutes. A cell with no alignment value
            // converts to 0 and so counts as not right-aligned, which is acceptable in the first
            // three columns only.
            QCOMPARE(bool(alignment & Qt::AlignRight), column >= 3);
        }
    }
}

void MainWindowTest::treeRowTexts_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QList<QStringList>>("units");  // in the order shown

    // The date in parentheses is the later attempt that failed; the first date is the last
    // connection made. The site lists the alarms of both units together.
    QTest::newRow("failed attempt after the last connection")
        << "Alpha" << QStringList{"Alpha", "2006-11-16 (2006-11-17)", "SE,LT,HT", "2", "1.50"} << false
        << QList<QStringList>{{"Unit 4", "Lp1", "SE,LT", "", ""}, {"Unit 7", "", "HT", "", ""}};
    // Without any connection the first date is 1899-12-30, day zero of the TDateTime count, and
    // the failed attempt still follows in parentheses. The row is grey because it has no
    // connection in the period.
    QTest::newRow("never connected, trips only")
        << "Bravo" << QStringList{"Bravo", "1899-12-30 (2006-11-17)", "AL??", "0", "0.00"} << true
        << QList<QStringList>{{"Unit 2", "Hp", "none", "", ""}};
    // The last connection is shown although it lies before the period, but it adds nothing to the
    // counts, so the row is grey.
    QTest::newRow("connected before the period only")
        << "Charlie" << QStringList{"Charlie", "2006-10-20", "none", "0", "0.00"} << true
        << QList<QStringList>{{"Unit 1", "", "none", "", ""}};
    // One second is 1/60 of a minute, 0.0167, shown as 0.02. A single short connection is enough
    // to keep the row from being grey.
    QTest::newRow("one second online") << "Delta" << QStringList{"Delta", "2006-11-12", "none", "1", "0.02"}
                                       << false << QList<QStringList>{{"Unit 5", "", "none", "", ""}};
}

void MainWindowTest::treeRowTexts() {
    QFETCH(QString, site);
    QFETCH(QStringList, texts);
    QFETCH(bool, grey);
    QFETCH(QList<QStringList>, units);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    form.LoadLog(Fixture("ui_tree.log"), false);
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));

    const QModelIndex row = SiteRow(form, site);
    QVERIFY(row.isValid());
    QCOMPARE(RowTexts(row), texts);
    for (int column = 0; column < texts.size(); ++column) {
        const QModelIndex cell = row.siblingAtColumn(column);
        QCOMPARE(IsGrey(cell), grey);
        // A grey row must be italic with no other font effect; any other row must not be italic in
        // any combination. Hence the two different helpers against the same expected value.
        QCOMPARE(grey ? IsItalicOnly(cell) : IsItalic(cell), grey);
    }

    const QAbstractItemModel* model = TreeOf(form)->model();
    // Units are collected in displayed order, so the final comparison checks their order too. Each
    // must be in plain style, even below a grey site.
    QList<QStringList> shownUnits;
    for (int i = 0; i < model->rowCount(row); ++i) {
        const QModelIndex unit = model->index(i, 0, row);
        shownUnits << RowTexts(unit);
        for (int column = 0; column < texts.size(); ++column) {
            QVERIFY(!IsGrey(unit.siblingAtColumn(column)));
            QVERIFY(!IsItalic(unit.siblingAtColumn(column)));
        }
    }
    QCOMPARE(shownUnits, units);
}

void MainWindowTest::alarmsSortedDescendingAtStart() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    form.LoadLog(Fixture("ui_sort.log"), false);

    const QHeaderView* header = TreeOf(form)->header();
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // This is not the order of the texts: sorted as text in descending order, "none" would not
    // come last. Sites without alarms belong at the bottom.
    const QStringList alarms{"SE", "LT,HT", "AL??", "none", "none"};
    QCOMPARE(SiteColumn(form, 2), alarms);
    // Only three names are compared, because the last two sites tie on "none" and their order
    // among themselves is left open.
    QCOMPARE(SiteNames(form).mid(0, 3), (QStringList{"Alpha", "Bravo", "Charlie"}));

    Trigger(form, "dxRefresh");
    QCOMPARE(SiteColumn(form, 2), alarms);
}

void MainWindowTest::headerClickSorts_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("descending");  // site names, largest first

    // The values have to be compared as numbers; as texts, 9 would come before 10 in descending
    // order.
    QTest::newRow("Conns") << 3
                           << QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"};  // 10, 9, 2, 1, 0
    QTest::newRow("Mins") << 4
                          << QStringList{"Charlie", "Alpha", "Bravo", "Delta",
                                         "Echo"};  // 20.00, 10.00, 9.00 ...
    QTest::newRow("Site/Unit") << 0 << QStringList{"Echo", "Delta", "Charlie", "Bravo", "Alpha"};
}

void MainWindowTest::headerClickSorts() {
    QFETCH(int, column);
    QFETCH(QStringList, descending);
    QStringList ascending = descending;
    // A plain reversal is the right ascending order only while no two sites have equal values in
    // the tested column, which the fixture has to ensure.
    std::reverse(ascending.begin(), ascending.end());

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    // Shown before the clicks, so that the header is laid out and its sections have real
    // positions.
    QVERIFY(ShowAndWait(form));
    form.LoadLog(Fixture("ui_sort.log"), false);

    QHeaderView* header = TreeOf(form)->header();
    const auto clickHeader = [&] {
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        // Returns from the lambda only, but it skips the click, which would otherwise land outside
        // the header.
        QVERIFY2(header->viewport()->rect().contains(centre), "column header out of sight");
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    };

    for (int click = 1; click <= 2; ++click) {
        clickHeader();
        QCOMPARE(header->sortIndicatorSection(), column);
        // The expected list follows the indicator, so the test does not prescribe which direction
        // the first click gives, only that rows and indicator agree.
        QCOMPARE(SiteNames(form),
                 header->sortIndicatorOrder() == Qt::DescendingOrder ? descending : ascending);
    }
}

void MainWindowTest::refreshAppliesControls_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("texts");  // Alarms, Conns, Mins of the site row
    QTest::addColumn<bool>("grey");

    // Attempts on 1, 5, 10 and 15 November at 09:00, online 60, 120, 180 and 240 seconds.
    QTest::newRow("longer period") << kNov1 << kNov30 << 0 << QStringList{"SE", "4", "10.00"} << false;
    // The attempt on 10 November at 09:00 counts although it is later than that day's midnight: 60
    // + 120 + 180 = 360 seconds, or 6.00 minutes.
    QTest::newRow("End day included")
        << kNov1 << QDate(2006, 11, 10) << 0 << QStringList{"SE", "3", "6.00"} << false;
    // Ending one day earlier loses the third attempt: 60 + 120 = 180 seconds, or 3.00 minutes.
    QTest::newRow("End the day before")
        << kNov1 << QDate(2006, 11, 9) << 0 << QStringList{"SE", "2", "3.00"} << false;
    // Five days back from 15 November is the 10th, and the attempt exactly on that limit still
    // counts: 180 + 240 = 420 seconds, or 7.00 minutes. The alarm seen with the full period falls
    // out.
    QTest::newRow("Days back from the last connection")
        << kNov1 << kNov30 << 5 << QStringList{"none", "2", "7.00"} << false;
    // Days can narrow the period but not widen it: 100 days would reach far before 5 November, yet
    // Start still cuts off the first attempt. 120 + 180 + 240 = 540 seconds, or 9.00 minutes.
    QTest::newRow("Days reaching before Start")
        << QDate(2006, 11, 5) << kNov30 << 100 << QStringList{"none", "3", "9.00"} << false;
    // Nothing lies in the period, so the counts are zero and the row turns grey; the site itself
    // stays in the tree with its last date.
    QTest::newRow("Start after the last attempt")
        << QDate(2006, 11, 20) << QDate(2006, 11, 25) << 0 << QStringList{"none", "0", "0.00"} << true;
}

void MainWindowTest::refreshAppliesControls() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, days);
    QFETCH(QStringList, texts);
    QFETCH(bool, grey);

    TempSettings settings;
    // The stored period covers only the attempts on the 10th and 15th, which gives the starting
    // row of 2 connections and 7.00 minutes.
    settings.StoreFilter(QDate(2006, 11, 10), QDate(2006, 11, 15), 0);
    TForm1 form(settings.store);
    form.LoadLog(Fixture("ui_refresh.log"), false);
    QCOMPARE(RowTexts(SiteRow(form, QStringLiteral("Alpha"))),
             (QStringList{"Alpha", "2006-11-15", "none", "2", "7.00"}));

    StartEdit(form)->setDate(start);
    EndEdit(form)->setDate(end);
    DaysSpin(form)->setValue(days);
    Trigger(form, "dxRefresh");

    const QModelIndex row = SiteRow(form, QStringLiteral("Alpha"));
    // Name and date are the same for all rows of data: the last connection is shown whatever
    // period is chosen.
    QCOMPARE(RowTexts(row), (QStringList{"Alpha", "2006-11-15"} + texts));
    QCOMPARE(IsGrey(row), grey);
    // Refresh reads the controls, not the stored values.
    QCOMPARE(StartEdit(form)->date(), start);
    QCOMPARE(EndEdit(form)->date(), end);
    QCOMPARE(DaysSpin(form)->value(), days);
}

// Refresh without a loaded list has to do nothing at all: it creates no list, adds no row and
// shows no dialog.
void MainWindowTest::refreshBeforeAnyLoad() {
    TempSettings settings;
    TForm1 form(settings.store);
    DialogAnswerer answerer;
    QVERIFY(ShowAndWait(form));
    Trigger(form, "dxRefresh");
    QCoreApplication::processEvents();

    QVERIFY(!form.SiteList());
    QCOMPARE(TreeOf(form)->model()->rowCount(), 0);
    QVERIFY(answerer.dialogs.isEmpty());
}

void MainWindowTest::expandCollapse_data() {
    QTest::addColumn<QList<int>>("expandedRows");
    QTest::addColumn<bool>("expandsAll");

    // The command goes by the share of expanded sites. With 2 of 5 the minority is open and all
    // get expanded; with 3 of 5 the majority is open and all get collapsed.
    QTest::newRow("0 of 5 expanded") << QList<int>{} << true;
    QTest::newRow("2 of 5 expanded") << QList<int>{0, 3} << true;
    QTest::newRow("3 of 5 expanded") << QList<int>{0, 2, 4} << false;
    QTest::newRow("5 of 5 expanded") << QList<int>{0, 1, 2, 3, 4} << false;
}

void MainWindowTest::expandCollapse() {
    QFETCH(QList<int>, expandedRows);
    QFETCH(bool, expandsAll);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    form.LoadLog(Fixture("ui_sort.log"), false);

    QTreeView* tree = TreeOf(form);
    const QAbstractItemModel* model = tree->model();
    QCOMPARE(model->rowCount(), 5);
    // Expanded only after the load, since the rows do not exist before it.
    for (int row : expandedRows) tree->expand(model->index(row, 0));

    const auto expandedStates = [&] {
        QList<bool> states;
        for (int row = 0; row < model->rowCount(); ++row) states << tree->isExpanded(model->index(row, 0));
        return states;
    };

    Trigger(form, "dxExpandAll");
    // The extra parentheses keep the comma in the list's arguments from splitting the macro's
    // arguments.
    QCOMPARE(expandedStates(), (QList<bool>(5, expandsAll)));
    // The first run leaves either all or none expanded, so the second has to do the opposite,
    // whatever the starting state was.
    Trigger(form, "dxExpandAll");
    QCOMPARE(expandedStates(), (QList<bool>(5, !expandsAll)));
}

int main(int argc, char* argv[]) {
    // The fixture logs write their dates day/month/year, as the British short date does.
    qputenv("LC_ALL", "en_GB.UTF-8");
    // A platform chosen outside is respected. Like the locale variable, this has to be set before
    // the application object is built, because Qt picks its platform plugin in that constructor.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kelvane::KelvaneApplication app(argc, argv);
    // Fixes the default locale in Qt as well, so the day-first reading does not depend on the
    // environment variable alone.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Created after the application, because the tests build widgets, which need an existing
    // QApplication.
    MainWindowTest test;
    // Tells Qt Test where this source file was compiled, which its search for test data files
    // uses.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainwindow.moc"
