// The window under bad conditions: stored settings holding garbage, a settings file that cannot be
// written, and failures thrown from a command, a paint and a mouse move. Each time the window keeps
// what it had, shows failures in the standard error display, and goes on working. Every box is
// answered from the test while it is open, so no test can hang on one.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "KelvaneApplication.h"
#include "MainForm.h"
#include "WindowHarness.h"
#include "platform/Exception.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

// The rows of the tree as shown: each site row's five texts joined by " | ".
QStringList SortedSiteRows(const TForm1& form) {
    // The texts are read through the model with the default display role. rowCount and index are
    // called without a parent, so only top-level rows are taken and anything nested below a site
    // is left out.
    const QAbstractItemModel* model = TreeOf(form)->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->index(row, column).data().toString();
        rows << texts.join(QStringLiteral(" | "));
    }
    // Sorting makes the result independent of the order the tree shows at the moment. Lists
    // compared with it must be sorted too, as Alpha before North is below.
    rows.sort();
    return rows;
}

// Keyboard shortcuts need an active window, so being exposed is not enough. The result is returned
// for the caller to check, because QVERIFY can be used only in functions that return nothing.
bool ShowAndActivate(TForm1& form) {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return false;
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) return false;
    QCoreApplication::processEvents();
    return true;
}

// The North and Alpha rows of ui_open_a.log over 1 to 30 November, and with Start moved past
// North's only connection.
const QStringList kLoadedRows{"Alpha | 2006-11-10 | none | 1 | 0.50", "North | 2006-11-10 | SE | 1 | 1.00"};
// The connection date stays at 10 November, but with Start on the 20th it lies outside the filter,
// so North goes from SE, 1 and 1.00 to none, 0 and 0.00.
const QStringList kRowsFromThe20th{"Alpha | 2006-11-10 | none | 0 | 0.00",
                                   "North | 2006-11-10 | none | 0 | 0.00"};

// Chooses a command in a menu of the menu bar, as the user does with the mouse.
void ChooseInMenu(const TForm1& form, const char* menuName, const char* actionName) {
    auto* menu = Find<QMenu>(form, menuName);
    QAction* action = Find<QAction>(form, actionName);
    QVERIFY2(menu && action, actionName);
    // popup returns at once, where exec would block until the menu closed, so the click below can
    // be sent from here. The action's rectangle is in the menu's own coordinates, which is what
    // mouseClick expects.
    menu->popup(form.mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // Callers look at the result next, so the menu must have closed first; failingCommand relies
    // on this as well.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
}

// The window still answers: Refresh, from the toolbar and from the View menu, applies a changed
// Start to the sites it shows, and the tree shows the result.
void ExpectWindowStillWorks(TForm1& form, ModalAnswerer& answerer) {
    QVERIFY(form.isVisible());
    // The caller must have loaded ui_open_a.log with the filter at 1 to 30 November. Start is put
    // back before the end, so the form leaves this check as it came.
    QCOMPARE(SortedSiteRows(form), kLoadedRows);
    // The two refreshes go in opposite directions, first to the 20th and then back to the 1st.
    // Each has to change the rows, so a refresh that did nothing would be noticed.
    StartEdit(form)->setDate(QDate(2006, 11, 20));
    ClickToolButton(form, "dxRefresh");
    QCOMPARE(SortedSiteRows(form), kRowsFromThe20th);
    StartEdit(form)->setDate(kNov1);
    ChooseInMenu(form, "ViewMenu", "dxRefresh");
    QCOMPARE(SortedSiteRows(form), kLoadedRows);
    // Only unexpected dialogs are ruled out here. Error displays with a handler are collected in
    // boxes, and callers count those themselves.
    QVERIFY(answerer.unexpected.isEmpty());
}

// A widget whose first paint fails, or whose every mouse move fails.
class FailingWidget : public QWidget {
public:
    FailingWidget(QWidget* parent, bool failPaint) : QWidget(parent), failPaint_(failPaint) {
        // Without mouse tracking a widget gets move events only while a button is held, and the
        // tests move the mouse with none pressed.
        setMouseTracking(true);
    }
    int paints = 0;
    int moves = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        // The counter goes up before the throw, so the failing paint is counted too. The first
        // call sees 0 and throws; the second sees 1 and fills the widget.
        if (paints++ == 0 && failPaint_) throw kelvane::Exception("paint failed");
        QPainter painter(this);
        painter.fillRect(rect(), Qt::darkGreen);
    }
    void mouseMoveEvent(QMouseEvent*) override {
        // In the paint case moves are ignored, so a stray mouse event cannot add an error box of
        // its own.
        if (failPaint_) return;
        ++moves;
        // The number in the message tells one failure from the next, so the test can check that
        // each move brought its own box, in order.
        throw kelvane::Exception("move " + std::to_string(moves) + " failed");
    }

private:
    bool failPaint_;
};

enum class Thrown { CoreError, CoreErrorLatin1, StdError, NotAnException };

}  // namespace

// This lets Thrown be used as a test data column. The macro specialises a Qt template, so it has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Thrown)

class ResilienceTest : public QObject {
    Q_OBJECT

private slots:
    // Stored settings
    void garbageSettingsGiveTheirDefaults_data();
    void garbageSettingsGiveTheirDefaults();
    void unwritableSettingsFile();

    // Loads that cannot open their file
    void loadThatCannotOpenKeepsTheWindow_data();
    void loadThatCannotOpenKeepsTheWindow();

    // Failures inside event handlers
    void failingCommand_data();
    void failingCommand();
    void failingPaintOrMouseMove_data();
    void failingPaintOrMouseMove();
    void refreshKeyBeforeAndAfterAFailure();
};

// ---------------------------------------------------------------------------------------------
// Stored settings

void ResilienceTest::garbageSettingsGiveTheirDefaults_data() {
    QTest::addColumn<QStringList>("stored");  // Start, End, Days, MRU as stored
    QTest::addColumn<int>("startBefore");     // days before today shown in Start
    QTest::addColumn<int>("endBefore");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QStringList>("written");  // Start, End, Days, MRU stored at exit

    // No number is taken from the first three, so Start and End fall to 0 and Days to 1; 1e3 is
    // not read as 1000. The open quote runs to the end of the text, so the comma inside it
    // separates nothing: one entry results, and it is stored again with its quote closed.
    QTest::newRow("every value bad, the recent list's quote never closed")
        << QStringList{"x", "", "1e3", R"("/logs/a b.log,/logs/c.log)"} << 0 << 0 << 1
        << QStringList{"/logs/a b.log,/logs/c.log"}
        << QStringList{"0", "0", "1", R"("/logs/a b.log,/logs/c.log")"};
    // Each value is judged by itself: 12 and 4 are kept although abc between them falls back to 0.
    QTest::newRow("good values beside bad ones") << QStringList{"12", "abc", "4", "/logs/a.log,/logs/b.log"}
                                                 << 12 << 0 << 4 << QStringList{"/logs/a.log", "/logs/b.log"}
                                                 << QStringList{"12", "0", "4", "/logs/a.log,/logs/b.log"};
    // A plus sign is accepted but not written back, so +3 returns as 3. Hexadecimal 0x10 gives 0,
    // not 16, and 99999999999 gives the default 1. The unclosed second entry keeps its space and
    // gains its closing quote.
    QTest::newRow("signs, hexadecimal and numbers beyond 32 bits")
        << QStringList{"+3", "0x10", "99999999999", R"(/logs/a.log,"/logs/b c.log)"} << 3 << 0 << 1
        << QStringList{"/logs/a.log", "/logs/b c.log"}
        << QStringList{"3", "0", "1", R"(/logs/a.log,"/logs/b c.log")"};
    // The first two values lie one step outside the 32-bit range of -2147483648 to 2147483647.
    // Both must give the default 0, not a wrapped or clipped number.
    QTest::newRow("numbers just beyond 32 bits, an empty recent list")
        << QStringList{"2147483648", "-2147483649", "1 2", ""} << 0 << 0 << 1 << QStringList{}
        << QStringList{"0", "0", "1", ""};
}

void ResilienceTest::garbageSettingsGiveTheirDefaults() {
    QFETCH(QStringList, stored);
    QFETCH(int, startBefore);
    QFETCH(int, endBefore);
    QFETCH(int, days);
    QFETCH(QStringList, recent);
    QFETCH(QStringList, written);

    // The order of these keys matches the order of the texts in stored and written, since the
    // three lists are paired by index.
    const QStringList keys{"Filter/Start", "Filter/End", "Filter/Days", "Files/MRU"};
    TempSettings settings;
    for (int i = 0; i < keys.size(); ++i) settings.store.setValue(keys[i], stored[i]);
    // The window placement is garbage too: the layout's own placement applies.
    settings.store.setValue(QStringLiteral("Settings/TForm1/Geometry"), QStringLiteral("not a placement!"));
    settings.store.setValue(QStringLiteral("Settings/TForm1/State"), QStringLiteral("%%%"));
    settings.store.setValue(QStringLiteral("Settings/TForm1/Splitter"), QStringLiteral("AAAA"));
    // The values must be in the file before the raw lines are appended behind them, so the store
    // is written out now and its status checked.
    settings.store.sync();
    QCOMPARE(settings.store.status(), QSettings::NoError);
    {
        // Lines that are no settings at all, after the values.
        QFile file(settings.path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\n[Broken\nno equals sign here\n\x01\x02\xff\xfe junk\n=a value without a key\n");
    }

    QSettings store(settings.path, QSettings::IniFormat);
    // This checks the test's own setup: if the junk lines hid the stored values, the defaults
    // found below would say nothing about how bad values are handled.
    for (int i = 0; i < keys.size(); ++i) QCOMPARE(store.value(keys[i]).toString(), stored[i]);
    auto form = std::make_unique<TForm1>(store);
    // Start and End are stored as days before today, so a stored 12 shows the date twelve days ago
    // and the default 0 shows today.
    QCOMPARE(StartEdit(*form)->date(), Today().addDays(-startBefore));
    QCOMPARE(EndEdit(*form)->date(), Today().addDays(-endBefore));
    QCOMPARE(DaysSpin(*form)->value(), days);
    QCOMPARE(RecentFilesOf(*form), recent);
    // The form has not been shown, so no window manager has moved it and the layout's placement
    // can be compared exactly.
    QCOMPARE(form->geometry(), QRect(270, 196, 790, 605));
    // Destroying the form stands for leaving the program. It must happen before the file is read
    // again, because the values are expected to be stored by then.
    form.reset();

    QSettings after(settings.path, QSettings::IniFormat);
    QStringList values;
    for (const QString& key : keys) values << after.value(key).toString();
    QCOMPARE(values, written);
}

void ResilienceTest::unwritableSettingsFile() {
    // A settings path inside a regular file can be neither created nor written, also by root.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder\n");
    }
    QSettings store(blocker + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    // The filter is stored as days before today, so the fixed November dates of the log are turned
    // into a distance: on 10 November 2006, Start would be stored as 9. The form reads the values
    // from this same object, which holds them in memory though its file cannot be written.
    store.setValue(QStringLiteral("Filter/Start"), QString::number(kNov1.daysTo(Today())));
    store.setValue(QStringLiteral("Filter/End"), QString::number(kNov30.daysTo(Today())));
    store.setValue(QStringLiteral("Filter/Days"), QStringLiteral("0"));

    ModalAnswerer answerer;
    // No box is expected, yet a handler is registered: one that did appear would be answered and
    // then found by the check that boxes is empty.
    answerer.On(QStringLiteral("ErrorDisplay"), PressOk());
    {
        TForm1 form(store);
        QVERIFY(ShowAndActivate(form));
        form.LoadLog(Fixture("ui_open_a.log"), false);
        RecentMenuOf(form)->Add(Fixture("ui_open_a.log"));
        ExpectWindowStillWorks(form, answerer);
        form.close();
        QVERIFY(!form.isVisible());
    }
    // This confirms that writing really failed. Without it, the absence of error boxes could also
    // mean that nothing had been stored at all.
    QCOMPARE(store.status(), QSettings::AccessError);
    QVERIFY(answerer.boxes.isEmpty());
    QVERIFY(answerer.unexpected.isEmpty());
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a folder\n"));
}

// ---------------------------------------------------------------------------------------------
// Loads that cannot open their file

void ResilienceTest::loadThatCannotOpenKeepsTheWindow_data() {
    QTest::addColumn<QString>("path");  // "<dir>" stands for a folder of the test
    QTest::addColumn<bool>("merge");

    // Four paths, each opened alone and added to the loaded log, give eight rows.
    for (const bool merge : {false, true}) {
        const char* mode = merge ? "add" : "open";
        QTest::addRow("%s a folder", mode) << "<dir>" << merge;
        // /dev/zero can be read without ever reaching an end, so the load must refuse it at
        // opening and not try to read it through.
        QTest::addRow("%s /dev/zero", mode) << "/dev/zero" << merge;
        QTest::addRow("%s a missing file", mode) << "<dir>/missing.log" << merge;
        // The fixture is a regular file, so a path that continues below it cannot exist.
        QTest::addRow("%s a file inside a file", mode) << Fixture("ui_open_a.log") + "/inside.log" << merge;
    }
}

void ResilienceTest::loadThatCannotOpenKeepsTheWindow() {
    QFETCH(QString, path);
    QFETCH(bool, merge);

    TempSettings settings;
    // The filter has to be stored before the form is built, because the form takes its dates from
    // the settings.
    settings.StoreFilter(kNov1, kNov30, 0);
    path.replace(QStringLiteral("<dir>"), settings.dir.path());
    TForm1 form(settings.store);
    QVERIFY(ShowAndActivate(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);
    // The pointer itself is kept, so the later comparison requires the same list object and not
    // merely an equal one built again.
    const kelvane::TAlSiteList* shown = form.SiteList();
    // Making a row current fills the status text, which gives the failed load a focused site it
    // could wrongly lose.
    TreeOf(form)->setCurrentIndex(TreeOf(form)->model()->index(0, 0));
    const QString focusedSite = StatusTextOf(form);
    QVERIFY(!focusedSite.isEmpty());

    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ErrorDisplay"), PressOk());
    // From the event loop, as a command runs it.
    QMetaObject::invokeMethod(
        &form, [&form, path, merge] { form.LoadLog(path, merge); }, Qt::QueuedConnection);
    // The load is only queued so far. This wait runs the event loop, which starts the load and
    // lets the answerer close the box.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.boxes.size(), 1, 5000);
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("Error opening file: ") + path);
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(form.SiteList(), shown);
    QVERIFY(TreeOf(form)->currentIndex().isValid());
    QCOMPARE(StatusTextOf(form), focusedSite);
    ExpectWindowStillWorks(form, answerer);
}

// ---------------------------------------------------------------------------------------------
// Failures inside event handlers

void ResilienceTest::failingCommand_data() {
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<bool>("fromMenu");  // chosen in a menu, else by its shortcut key
    QTest::addColumn<QString>("shown");

    QTest::newRow("core error, shortcut") << Thrown::CoreError << false << "boom";
    QTest::newRow("core error, menu") << Thrown::CoreError << true << "boom";
    // The thrown text holds é as the single Latin-1 byte E9. The box must show the one character
    // é, so the message has to be decoded as Latin-1, not UTF-8.
    QTest::newRow("core error in Latin-1, shortcut") << Thrown::CoreErrorLatin1 << false << "caf\u00e9 boom";
    QTest::newRow("standard error, menu") << Thrown::StdError << true << "std boom";
    // An int carries no message, so the box is expected to open with an empty text.
    QTest::newRow("not an exception, shortcut") << Thrown::NotAnException << false << "";
}

void ResilienceTest::failingCommand() {
    QFETCH(Thrown, thrown);
    QFETCH(bool, fromMenu);
    QFETCH(QString, shown);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndActivate(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);
    QCOMPARE(SortedSiteRows(form), kLoadedRows);

    auto* boom = new QAction(QStringLiteral("Boom"), &form);
    boom->setObjectName(QStringLiteral("Boom"));
    boom->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    // The action belongs to the form as well as to the menu, so the shortcut and the menu entry
    // trigger the same handler.
    form.addAction(boom);
    QMenu* menu = form.menuBar()->addMenu(QStringLiteral("&Trouble"));
    menu->setObjectName(QStringLiteral("TroubleMenu"));
    menu->addAction(boom);
    int runs = 0;
    connect(boom, &QAction::triggered, &form, [&] {
        // The run is counted before the throw, so a command that never started can be told from
        // one whose failure was not shown.
        ++runs;
        switch (thrown) {
            case Thrown::CoreError:
                throw kelvane::Exception("boom");
            case Thrown::CoreErrorLatin1:
                throw kelvane::Exception("caf\xe9 boom");
            case Thrown::StdError:
                throw std::runtime_error("std boom");
            case Thrown::NotAnException:
                throw 42;
        }
    });

    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ErrorDisplay"), PressOk());
    // Twice: the command fails again the same way and is shown again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (fromMenu) {
            ChooseInMenu(form, "TroubleMenu", "Boom");
        } else {
            // The first attempt's error box took the activation from the form, and the shortcut
            // needs it back before the second key press.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QTRY_COMPARE_WITH_TIMEOUT(answerer.boxes.size(), attempt, 5000);
        QCOMPARE(runs, attempt);
        QCOMPARE(answerer.boxes.last().text, shown);
        QCOMPARE(answerer.boxes.last().icon, QMessageBox::Critical);
        QVERIFY(!menu->isVisible());
    }
    ExpectWindowStillWorks(form, answerer);
    // The count is still two, so the refreshes just made have brought no further error display.
    QCOMPARE(answerer.boxes.size(), 2);
}

void ResilienceTest::failingPaintOrMouseMove_data() {
    QTest::addColumn<bool>("failPaint");
    QTest::addColumn<QStringList>("shown");  // the error displays, in order
    QTest::newRow("first paint fails") << true << QStringList{"paint failed"};
    QTest::newRow("every mouse move fails") << false << QStringList{"move 1 failed", "move 2 failed"};
}

void ResilienceTest::failingPaintOrMouseMove() {
    QFETCH(bool, failPaint);
    QFETCH(QStringList, shown);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndActivate(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);

    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ErrorDisplay"), PressOk());
    auto* failing = new FailingWidget(&form, failPaint);
    // The widget covers x 20 to 79 and y 120 to 159 of the form. The points used below, (20, 20)
    // and (30, 20) in its own coordinates, both lie inside its 60 by 40 area.
    failing->setGeometry(20, 120, 60, 40);
    failing->show();
    failing->raise();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < shown.size(); ++i) {
        // Each move goes to a new point, since moving to where the mouse already is may send no
        // event. The box of one move is awaited before the next, which keeps the order of the
        // messages certain.
        if (!failPaint) QTest::mouseMove(failing, QPoint(20 + i * 10, 20));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.boxes.size(), i + 1, 5000);
        QCOMPARE(answerer.boxes.last().text, shown.at(i));
        QCOMPARE(answerer.boxes.last().icon, QMessageBox::Critical);
    }
    if (failPaint) {
        // Later paints succeed and show no further box.
        const int paints = failing->paints;
        // update only asks for a repaint, so the test waits until the counter has passed the value
        // noted before.
        failing->update();
        TreeOf(form)->viewport()->update();
        QTRY_VERIFY_WITH_TIMEOUT(failing->paints > paints, 5000);
    } else {
        // Two moves were sent and two handled, so the failed events were not delivered a second
        // time.
        QCOMPARE(failing->moves, 2);
        // Moves elsewhere in the window are handled as before.
        QTest::mouseMove(TreeOf(form)->viewport(), QPoint(30, 10));
        QCoreApplication::processEvents();
    }
    ExpectWindowStillWorks(form, answerer);
    QCOMPARE(answerer.boxes.size(), shown.size());
    // grab draws the whole window once more, the once failing widget included.
    QVERIFY(!form.grab().isNull());
}

void ResilienceTest::refreshKeyBeforeAndAfterAFailure() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndActivate(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ErrorDisplay"), PressOk());
    auto* failing = new FailingWidget(&form, false);
    failing->setGeometry(20, 120, 60, 40);
    failing->show();

    // F5 refreshes as the toolbar button does, before a failure has been shown and after.
    const auto pressRefreshKey = [&](const QDate& start) {
        StartEdit(form)->setDate(start);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F5);
        QCoreApplication::processEvents();
    };
    pressRefreshKey(QDate(2006, 11, 20));
    QCOMPARE(SortedSiteRows(form), kRowsFromThe20th);
    QTest::mouseMove(failing, QPoint(10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(answerer.boxes.size(), 1, 5000);
    // Start goes back to the 1st, so this press must change the rows shown since the first one. If
    // F5 had stopped working after the failure, the tree would still show the rows from the 20th.
    pressRefreshKey(kNov1);
    QCOMPARE(SortedSiteRows(form), kLoadedRows);
    QVERIFY(answerer.unexpected.isEmpty());
}

int main(int argc, char* argv[]) { return RunWindowTest<ResilienceTest>(argc, argv); }

#include "test_resilience.moc"
