// Window tests of what the window keeps between runs: the date filter relative to today, the recent
// files and the window placement, and how Open, Add and the recent entries change the recent list.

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
#include <QWindow>
#include <algorithm>
#include <memory>

#include "MainForm.h"
#include "WindowHarness.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

// Checks the form's saved state from both sides: a test seeds a temporary settings store or leaves
// it empty, builds a TForm1 on it and reads the controls, the recent menu or the window geometry.
// To see what is written back, the form is destroyed first and the store is read afterwards, so
// the store has to outlive the form and is declared before it. The recent-file tests also drive
// the running window, with answers to its modal dialogs registered before the action that raises
// them. The entry point at the end hands the class to the shared window-test runner.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Stored settings
    void firstRunDefaults();
    void captionExactOnTheScreen();
    // Qt Test pairs a slot with the one of the same name plus "_data": that one fills the table,
    // and the test then runs once per row, fetching columns by name.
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
};

// ---------------------------------------------------------------------------------------------
// Stored settings

void SettingsTest::firstRunDefaults() {
    TempSettings settings;
    TForm1 form(settings.store);

    QCOMPARE(StartEdit(form)->date(), Today());
    QCOMPARE(EndEdit(form)->date(), Today());
    QCOMPARE(DaysSpin(form)->value(), 1);
    QVERIFY(RecentFilesOf(form).isEmpty());
    QVERIFY(RecentMenuPaths(form).isEmpty());
    // The form is not shown in this test, so this is the geometry it gave itself, with no window
    // system having moved or resized it.
    QCOMPARE(form.geometry(), QRect(270, 196, 790, 605));
    // The literals are joined at compile time, so KELVANE_VERSION has to expand to a string
    // literal.
    QCOMPARE(form.windowTitle(), QStringLiteral("Kelvane " KELVANE_VERSION));
    // The site list is null until something is loaded, not an empty object; recentEntryClick has
    // to allow for that.
    QVERIFY(!form.SiteList());
    QCOMPARE(TreeOf(form)->model()->rowCount(), 0);
}

void SettingsTest::captionExactOnTheScreen() {
    // Named as the program names itself at start.
    const QString appName = QCoreApplication::applicationName();
    // These names are global to the process and other tests run in it too, so the values found
    // here are put back below.
    const QString organisation = QCoreApplication::organizationName();
    const QString version = QCoreApplication::applicationVersion();
    kelvane::KelvaneApplication::NameApplication();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kelvane"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(KELVANE_VERSION));
    // Window systems append a display name given to the application to every title: there is none,
    // so the display name still follows the application name.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    // Qt returns the application name here only while no display name is set. Had NameApplication
    // set one, this would still read that name and not "probe".
    const QString displayName = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(appName);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationVersion(version);
    // Compared only after the names are restored, because a failing QCOMPARE returns from the
    // function at once.
    QCOMPARE(displayName, QStringLiteral("probe"));

    TempSettings settings;
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    // A widget has no window handle until its native window exists, so the form must be shown
    // first. The title below is the one held by that native window, not just the widget's
    // property.
    QVERIFY(form.windowHandle());
    QCOMPARE(form.windowHandle()->title(), QStringLiteral("Kelvane " KELVANE_VERSION));
}

void SettingsTest::filterSettingsRoundTrip_data() {
    QTest::addColumn<QString>("storedStart");  // a null text: nothing stored
    QTest::addColumn<QString>("storedEnd");
    QTest::addColumn<QString>("storedDays");
    // Counted backwards, so a negative number lies in the future: the test shows -2 as addDays(2),
    // two days after today.
    QTest::addColumn<int>("startBefore");  // days before today shown in the Start control
    QTest::addColumn<int>("endBefore");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("written");  // Start, End, Days stored at exit

    QTest::newRow("nothing stored") << QString() << QString() << QString() << 0 << 0 << 1
                                    << QStringList{"0", "0", "1"};
    QTest::newRow("Start 9 and End 1 days back") << "9"
                                                 << "1"
                                                 << "3" << 9 << 1 << 3 << QStringList{"9", "1", "3"};
    QTest::newRow("End in the future") << "0"
                                       << "-2"
                                       << "1" << 0 << -2 << 1 << QStringList{"0", "-2", "1"};
    // Text that is no number falls back to the default 1, and the fallback, not "abc", is what
    // gets stored at exit.
    QTest::newRow("Days not a number") << "4"
                                       << "2"
                                       << "abc" << 4 << 2 << 1 << QStringList{"4", "2", "1"};
    // No leading part is salvaged: "1.5" does not become 1, nor "7x" 7. Both dates fall back to 0,
    // which is today, while the valid Days value beside them is still used.
    QTest::newRow("dates not whole numbers") << "1.5"
                                             << "7x"
                                             << "2" << 0 << 0 << 2 << QStringList{"0", "0", "2"};
    // 0 is a proper value for Days and must not be mistaken for a missing one, which would give 1.
    QTest::newRow("Days 0") << "3"
                            << "3"
                            << "0" << 3 << 3 << 0 << QStringList{"3", "3", "0"};
}

void SettingsTest::filterSettingsRoundTrip() {
    QFETCH(QString, storedStart);
    QFETCH(QString, storedEnd);
    QFETCH(QString, storedDays);
    QFETCH(int, startBefore);
    QFETCH(int, endBefore);
    QFETCH(int, days);
    QFETCH(QStringList, written);

    TempSettings settings;
    const auto store = [&](const char* key, const QString& value) {
        // Tests for null, not for empty, so that a null column leaves the key absent from the
        // store.
        if (!value.isNull()) settings.store.setValue(QLatin1String(key), value);
    };
    store("Filter/Start", storedStart);
    store("Filter/End", storedEnd);
    store("Filter/Days", storedDays);

    auto form = std::make_unique<TForm1>(settings.store);
    QCOMPARE(StartEdit(*form)->date(), Today().addDays(-startBefore));
    QCOMPARE(EndEdit(*form)->date(), Today().addDays(-endBefore));
    QCOMPARE(DaysSpin(*form)->value(), days);
    // Destroying the form completes the write-back, so the store may be read only after this.
    form.reset();

    // Read as text, so the comparison holds whether the store hands back numbers or strings.
    const QStringList stored{settings.store.value(QStringLiteral("Filter/Start")).toString(),
                             settings.store.value(QStringLiteral("Filter/End")).toString(),
                             settings.store.value(QStringLiteral("Filter/Days")).toString()};
    QCOMPARE(stored, written);
}

void SettingsTest::editedFilterStoredRelativeToToday() {
    TempSettings settings;
    auto form = std::make_unique<TForm1>(settings.store);
    StartEdit(*form)->setDate(Today().addDays(-30));
    EndEdit(*form)->setDate(Today().addDays(3));
    DaysSpin(*form)->setValue(7);
    form.reset();

    // The store holds days before today, not dates: 30 days ago becomes "30" and three days ahead
    // becomes "-3".
    QCOMPARE(settings.store.value(QStringLiteral("Filter/Start")).toString(), QStringLiteral("30"));
    QCOMPARE(settings.store.value(QStringLiteral("Filter/End")).toString(), QStringLiteral("-3"));
    QCOMPARE(settings.store.value(QStringLiteral("Filter/Days")).toString(), QStringLiteral("7"));
}

void SettingsTest::recentFilesStoredAsCommaText_data() {
    QTest::addColumn<QString>("stored");  // a null text: nothing stored
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("written");

    QTest::newRow("nothing stored") << QString() << QStringList{} << QString("");
    // A blank also separates entries, as a later row shows, so a path containing one has to be
    // quoted or it would be read back as two.
    QTest::newRow("path with a blank")
        << R"("/srv/plant logs/site a.log")" << QStringList{"/srv/plant logs/site a.log"}
        << R"("/srv/plant logs/site a.log")";
    QTest::newRow("two plain paths") << "/logs/a.log,/logs/b.log" << QStringList{"/logs/a.log", "/logs/b.log"}
                                     << "/logs/a.log,/logs/b.log";
    // Inside quotes a comma is plain text and a doubled quote stands for one: say""hi"".log is
    // read as say"hi".log and doubled again when written.
    QTest::newRow("comma and double quote")
        << R"("/logs/x,y.log","/logs/say""hi"".log")" << QStringList{"/logs/x,y.log", R"(/logs/say"hi".log)"}
        << R"("/logs/x,y.log","/logs/say""hi"".log")";
    // Blanks are accepted as separators when reading, but the list is written back with commas.
    QTest::newRow("separated by blanks")
        << "/logs/a.log /logs/b.log" << QStringList{"/logs/a.log", "/logs/b.log"}
        << "/logs/a.log,/logs/b.log";
    // The first five entries are kept and the rest dropped, so /6.log is gone from the store after
    // one run.
    QTest::newRow("six stored, five kept") << "/1.log,/2.log,/3.log,/4.log,/5.log,/6.log"
                                           << QStringList{"/1.log", "/2.log", "/3.log", "/4.log", "/5.log"}
                                           << "/1.log,/2.log,/3.log,/4.log,/5.log";
}

void SettingsTest::recentFilesStoredAsCommaText() {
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
    // A missing key also converts to an empty text, so the comparison below could not tell it from
    // an empty list that was written.
    QVERIFY(value.isValid());
    QCOMPARE(value.toString(), written);
}

void SettingsTest::windowPlacementRestored_data() {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("moved and resized") << false;
    QTest::newRow("maximized") << true;
}

void SettingsTest::windowPlacementRestored() {
    QFETCH(bool, maximized);
    const QRect placed(60, 80, 500, 400);

    TempSettings settings;
    {
        TForm1 form(settings.store);
        QVERIFY(ShowAndWait(form));
        form.setGeometry(placed);
        // The window system may apply a new geometry later, so this waits for it. Maximizing
        // before it has arrived could leave another normal geometry to be saved.
        QTRY_COMPARE(form.geometry(), placed);
        if (maximized) {
            form.showMaximized();
            QTRY_VERIFY(form.isMaximized());
        }
        // Leaves through the program's own exit action. The form object still exists after it and
        // is destroyed at the end of this block, before the second form reads the store.
        Trigger(form, "dxFileExit");
        QVERIFY(!form.isVisible());
    }

    settings.store.beginGroup(QStringLiteral("Settings/TForm1"));
    QVERIFY(!settings.store.childKeys().isEmpty());
    // Without this the group would stay a prefix on later keys, and the second form would look up
    // its settings under the wrong names.
    settings.store.endGroup();

    TForm1 restored(settings.store);
    QVERIFY(ShowAndWait(restored));
    QCOMPARE(restored.isMaximized(), maximized);
    // Holds for both rows: for a maximized window normalGeometry() is the size it returns to, and
    // otherwise it is the current geometry.
    QCOMPARE(restored.normalGeometry(), placed);
}

// ---------------------------------------------------------------------------------------------
// Recent files

void SettingsTest::openPutsFileInRecentList_data() {
    QTest::addColumn<QStringList>("before");  // file names in the temporary folder
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("new file on top") << QStringList{"a.log", "b.log"} << "c.log"
                                     << QStringList{"c.log", "a.log", "b.log"};
    QTest::newRow("listed file moves to the top")
        << QStringList{"a.log", "b.log", "c.log"} << "c.log" << QStringList{"c.log", "a.log", "b.log"};
    QTest::newRow("top file stays") << QStringList{"a.log", "b.log"} << "a.log"
                                    << QStringList{"a.log", "b.log"};
    // Paths are compared with case, so C.log does not replace c.log and the list grows from three
    // entries to four.
    QTest::newRow("other letter case is another file") << QStringList{"a.log", "b.log", "c.log"} << "C.log"
                                                       << QStringList{"C.log", "a.log", "b.log", "c.log"};
    QTest::newRow("sixth file drops the oldest")
        << QStringList{"a.log", "b.log", "c.log", "d.log", "e.log"} << "f.log"
        << QStringList{"f.log", "a.log", "b.log", "c.log", "d.log"};
    // The entry leaves its old place before going on top, so the count stays five and e.log, the
    // last one, is not pushed out.
    QTest::newRow("listed file in a full list")
        << QStringList{"a.log", "b.log", "c.log", "d.log", "e.log"} << "d.log"
        << QStringList{"d.log", "a.log", "b.log", "c.log", "e.log"};
}

void SettingsTest::openPutsFileInRecentList() {
    QFETCH(QStringList, before);
    QFETCH(QString, opened);
    QFETCH(QStringList, after);

    TempSettings settings;
    const auto paths = [&](const QStringList& names) {
        QStringList full;
        for (const QString& name : names) full << settings.dir.filePath(name);
        return full;
    };
    // Creates empty files. A name that is both listed and opened is simply created twice.
    for (const QString& name : before + QStringList{opened}) {
        QFile file(settings.dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Joined without quoting, so the temporary folder's path must contain no blank, comma or
    // double quote.
    settings.store.setValue(QStringLiteral("Files/MRU"), paths(before).join(QLatin1Char(',')));

    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(settings.dir.filePath(opened)));
    ClickToolButton(form, "dxFileOpen");

    // The file dialog is the only one expected: opening an empty log raises no message.
    QCOMPARE(answerer.shown, QStringList{"OpenDialog1"});
    QCOMPARE(RecentFilesOf(form), paths(after));
    QCOMPARE(RecentMenuPaths(form), paths(after));
}

void SettingsTest::recentEntryClick_data() {
    QTest::addColumn<QStringList>(
        "recent");  // "A", "B" the fixture logs, "missing" a deleted file, "folder" a folder
    QTest::addColumn<bool>("openAFirst");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<QStringList>("sites");

    // Log A alone gives Alpha and North, log B alone Charlie and North. Adding B to A lists North
    // once, hence three sites.
    QTest::newRow("existing file is added")
        << QStringList{"A", "B"} << true << 1 << false << QStringList{"Alpha", "Charlie", "North"};
    QTest::newRow("existing file, nothing shown yet")
        << QStringList{"A", "B"} << false << 1 << false << QStringList{"Charlie", "North"};
    QTest::newRow("missing file") << QStringList{"A", "missing"} << true << 1 << true
                                  << QStringList{"Alpha", "North"};
    // A folder does exist on disk, yet it is refused with the same message as a missing file.
    QTest::newRow("folder, not a file")
        << QStringList{"folder", "A"} << true << 0 << true << QStringList{"Alpha", "North"};
}

void SettingsTest::recentEntryClick() {
    QFETCH(QStringList, recent);
    QFETCH(bool, openAFirst);
    QFETCH(int, clicked);
    QFETCH(bool, notFound);
    QFETCH(QStringList, sites);

    TempSettings settings;
    // Stored before the form is built, since the form takes its filter from the store at start.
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
    // Loading this way leaves the recent list alone: in the folder row A stays second, as the
    // checks at the end require.
    if (openAFirst) form.LoadLog(Fixture("ui_open_a.log"), false);
    const kelvane::TAlSiteList* shown = form.SiteList();

    ModalAnswerer answerer;
    answerer.On(QStringLiteral("FileNotFound"), Press(QMessageBox::Ok));
    // Not expected in any row. With an answer ready, such a box would be closed and then fail the
    // check on the boxes shown.
    answerer.On(QStringLiteral("ErrorDisplay"), Press(QMessageBox::Ok));
    QAction* entry = RecentEntry(form, clicked);
    QVERIFY(entry);
    TriggerFromEventLoop(entry);

    QCOMPARE(answerer.shown, notFound ? QStringList{"FileNotFound"} : QStringList{});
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
    // The click must add to the list object already in use, not replace it. With nothing loaded
    // before, the pointer is null and there is nothing to compare.
    if (shown) QCOMPARE(form.SiteList(), shown);
    QCOMPARE(Sorted(SiteNames(form)), sites);
    // Unlike Open, a click on a recent entry does not reorder the list: the second entry stays
    // second, and one that was not found is not removed.
    QCOMPARE(RecentFilesOf(form), paths);
    QCOMPARE(RecentMenuPaths(form), paths);
}

int main(int argc, char* argv[]) { return RunWindowTest<SettingsTest>(argc, argv); }

#include "test_settings.moc"
