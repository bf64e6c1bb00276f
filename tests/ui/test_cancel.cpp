// Window tests of a load's Cancel and of what a load tells in the status bar: Cancel or Escape at
// several points of Open and Add leaves the window exactly as before, no command starts while a load
// runs, a FIFO without a writer can be cancelled, and empty, shrinking and missing logs are named.

#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "ChartReading.h"
#include "LogLoader.h"
#include "MainForm.h"
#include "WindowHarness.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using kelvane::LogLoader;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

// A log of count attempts over 500 sites, every line of it good.
QByteArray GeneratedLog(int count) {
    QByteArray log;
    log.reserve(count * 64);
    for (int i = 0; i < count; ++i) {
        log += QStringLiteral("*** [%1] 10/11/2006 09:%2:00 Site: D:\\Logs\\Gen%3\\\nOnline: 60\n")
                   .arg(i % 10000, 4, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 500, 3, 10, QLatin1Char('0'))
                   .toLatin1();
    }
    return log;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Everything a cancelled command must leave as it was: the list, every tree row, the chart, the
// status bar and the recent files.
QStringList Snapshot(const TForm1& form) {
    QStringList shown{QStringLiteral("list %1").arg(quintptr(form.SiteList()))};
    const QAbstractItemModel* model = TreeOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        shown << QStringLiteral("row ") + RowTexts(site).join(QLatin1Char('|'));
        for (int unit = 0; unit < model->rowCount(site); ++unit)
            shown << QStringLiteral("  unit ") + RowTexts(model->index(unit, 0, site)).join(QLatin1Char('|'));
    }
    shown << ChartPoints(*ChartOf(form));
    shown << QStringLiteral("status ") + StatusTextOf(form);
    shown << QStringLiteral("recent ") + RecentFilesOf(form).join(QLatin1Char('|'));
    return shown;
}

// Presses the progress box's Cancel button, or Escape in it, as the user does.
void CancelLoad(const TForm1& form, bool escape) {
    auto* progress = Find<QProgressDialog>(form, "LoadProgress");
    QVERIFY(progress);
    progress->show();
    if (escape) {
        QTest::keyClick(progress, Qt::Key_Escape);
    } else {
        auto* button = progress->findChild<QPushButton*>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

}  // namespace

class CancelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Cancel
    void cancelLeavesWindowAsBefore_data();
    void cancelLeavesWindowAsBefore();
    void noCommandStartsDuringLoad();
    void fifoWithoutWriterCancels();
    void closingDuringLoadCancelsIt();

    // The status bar
    void statusAfterLoad_data();
    void statusAfterLoad();
    void missingStartupFileNamed();

private:
    QTemporaryDir logs_;
    QString smallLog_;  // read in one pass
    QString largeLog_;  // large enough to be read in parallel parts
};

void CancelTest::initTestCase() {
    smallLog_ = logs_.filePath(QStringLiteral("small.log"));
    largeLog_ = logs_.filePath(QStringLiteral("large.log"));
    QVERIFY(WriteFile(smallLog_, GeneratedLog(40000)));
    QVERIFY(WriteFile(largeLog_, GeneratedLog(220000)));
    QVERIFY(QFileInfo(largeLog_).size() > 9 << 20);
}

// ---------------------------------------------------------------------------------------------
// Cancel

enum class Point { BeforeFirstPart, MidFile, TakeIn };

void CancelTest::cancelLeavesWindowAsBefore_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("point");
    QTest::addColumn<bool>("escape");
    const struct {
        const char* name;
        Point point;
    } points[] = {{"before the first part", Point::BeforeFirstPart},
                  {"mid-file", Point::MidFile},
                  {"during take-in", Point::TakeIn}};
    for (const char* command : {"dxFileOpen", "dxFileAdd"}) {
        for (bool large : {false, true}) {
            for (const auto& point : points) {
                const bool escape = point.point == Point::MidFile && !large;
                QTest::addRow("%s %s log, %s%s", command, large ? "large" : "small", point.name,
                              escape ? " (Escape)" : "")
                    << QByteArray(command) << large << int(point.point) << escape;
            }
        }
    }
}

void CancelTest::cancelLeavesWindowAsBefore() {
    QFETCH(QByteArray, command);
    QFETCH(bool, large);
    QFETCH(int, point);
    QFETCH(bool, escape);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);
    RecentMenuOf(form)->Add(Fixture("ui_open_a.log"));
    TreeOf(form)->setCurrentIndex(TreeOf(form)->model()->index(0, 0));
    const QStringList before = Snapshot(form);

    auto* loader = Find<LogLoader>(form, "LogLoader");
    QVERIFY(loader);
    bool pressed = false;
    const auto press = [&] {
        if (pressed) return;
        pressed = true;
        CancelLoad(form, escape);
    };
    connect(loader, &LogLoader::loadingChanged, this, [&](bool loading) {
        if (loading && point == int(Point::BeforeFirstPart)) press();
    });
    connect(loader, &LogLoader::progressed, this, [&](qint64 done, qint64 total) {
        if (point == int(Point::MidFile) && done < total) press();
        if (point == int(Point::TakeIn) && done == total) press();
    });

    ModalAnswerer answerer;
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(large ? largeLog_ : smallLog_));
    Trigger(form, command.constData());
    QTRY_VERIFY_WITH_TIMEOUT(answerer.shown.contains(QStringLiteral("OpenDialog1")) && !loader->IsLoading(),
                             30000);
    QVERIFY(pressed);
    QCOMPARE(Snapshot(form), before);
    QVERIFY2(answerer.unexpected.isEmpty(), qPrintable(answerer.unexpected.join(QLatin1String(", "))));

    // The window takes commands again, and the next load reads the whole file.
    QVERIFY(Find<QAction>(form, "dxFileOpen")->isEnabled());
    QVERIFY(form.LoadLog(smallLog_, true));
    QCOMPARE(form.SiteList()->Count(), 502);
}

void CancelTest::noCommandStartsDuringLoad() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    RecentMenuOf(form)->Add(Fixture("ui_open_a.log"));
    auto* loader = Find<LogLoader>(form, "LogLoader");

    ModalAnswerer answerer;
    QStringList enabledDuringLoad;
    bool tried = false;
    connect(loader, &LogLoader::progressed, this, [&] {
        if (tried) return;
        tried = true;
        for (QAction* action : form.findChildren<QAction*>()) {
            if (!action->isEnabled() || action->isSeparator() || action->objectName().isEmpty() ||
                action->associatedObjects().isEmpty())
                continue;
            bool inDialog = false;  // the file dialogs' own actions are not the window's commands
            for (QObject* owner = action->parent(); owner; owner = owner->parent())
                inDialog = inDialog || qobject_cast<QDialog*>(owner);
            if (!inDialog) enabledDuringLoad << action->objectName();
        }
        // The user tries Open on the toolbar, F5 and a click in the tree: none of them starts.
        ClickToolButton(form, "dxFileOpen");
        QTest::keyClick(&form, Qt::Key_F5);
        QTest::mouseClick(TreeOf(form)->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QCoreApplication::processEvents();
    });
    QVERIFY(form.LoadLog(smallLog_, false));
    QVERIFY(tried);
    QCOMPARE(enabledDuringLoad, QStringList{});
    QVERIFY(answerer.shown.isEmpty());
    QCOMPARE(form.SiteList()->Count(), 500);
    for (const char* name : {"dxFileOpen", "dxFileAdd", "dxRefresh", "dxMRU0", "dxFileExit"})
        QVERIFY2(Find<QAction>(form, name)->isEnabled(), name);
}

void CancelTest::fifoWithoutWriterCancels() {
#ifdef Q_OS_UNIX
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);
    const QStringList before = Snapshot(form);
    const QString fifo = settings.File("nobody.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    auto* loader = Find<LogLoader>(form, "LogLoader");
    connect(loader, &LogLoader::loadingChanged, this, [&](bool loading) {
        // Once the read waits for a writer that never comes.
        if (loading) QTimer::singleShot(200, &form, [&form] { CancelLoad(form, false); });
    });
    QVERIFY(!form.LoadLog(fifo, false));
    QCOMPARE(Snapshot(form), before);
    QVERIFY(Find<QAction>(form, "dxFileOpen")->isEnabled());
#else
    QSKIP("FIFOs are a POSIX feature");
#endif
}

void CancelTest::closingDuringLoadCancelsIt() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);
    const QStringList before = Snapshot(form);

    auto* loader = Find<LogLoader>(form, "LogLoader");
    bool closed = true;
    connect(loader, &LogLoader::progressed, this, [&] {
        if (closed) closed = form.close();
    });
    QVERIFY(!form.LoadLog(largeLog_, false));
    // The window stays, as it was, and closes once nothing is being read.
    QVERIFY(!closed);
    QVERIFY(form.isVisible());
    QCOMPARE(Snapshot(form), before);
    QVERIFY(form.close());
}

// ---------------------------------------------------------------------------------------------
// The status bar

void CancelTest::statusAfterLoad_data() {
    QTest::addColumn<QString>("log");     // "empty", "shrinking" or a fixture
    QTest::addColumn<QString>("status");  // with <name> for the log's file name

    QTest::newRow("a replacing load forgets the focused site") << "ui_open_b.log"
                                                               << "";
    QTest::newRow("a 0-byte log") << "empty"
                                  << "<name> is empty; nothing was read";
    QTest::newRow("a log that shrinks while it is read")
        << "shrinking"
        << "<name> got shorter while it was read; what was read is kept";
}

void CancelTest::statusAfterLoad() {
    QFETCH(QString, log);
    QFETCH(QString, status);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    form.LoadLog(Fixture("ui_open_a.log"), false);
    TreeOf(form)->setCurrentIndex(TreeOf(form)->model()->index(0, 0));
    QVERIFY(!StatusTextOf(form).isEmpty());

    QString path = Fixture(log.toLatin1().constData());
    bool cut = false;  // outlives the connection below, which lasts as long as the window
    if (log == QLatin1String("empty")) {
        path = settings.File("empty.log");
        QVERIFY(WriteFile(path, {}));
    } else if (log == QLatin1String("shrinking")) {
        path = settings.File("shrinking.log");
        QVERIFY(QFile::copy(smallLog_, path));
        // Cut at the first progress report, at a line start, well before the end.
        auto* loader = Find<LogLoader>(form, "LogLoader");
        connect(loader, &LogLoader::progressed, this, [&] {
            if (cut) return;
            cut = true;
            QFile file(path);
            QVERIFY(file.resize(GeneratedLog(100).size()));
        });
    }
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ParserPrompt"), PressOk());  // a line the cut went through
    QVERIFY(form.LoadLog(path, false));
    QCOMPARE(StatusTextOf(form),
             QString(status).replace(QStringLiteral("<name>"), QFileInfo(path).fileName()));
    QVERIFY2(answerer.unexpected.isEmpty(), qPrintable(answerer.unexpected.join(QLatin1String(", "))));
}

void CancelTest::missingStartupFileNamed() {
    TempSettings settings;
    const QString missing = settings.File("gone.log");
    TForm1 form(settings.store, {missing});
    QVERIFY(ShowAndWait(form));
    QTRY_COMPARE_WITH_TIMEOUT(StatusTextOf(form),
                              missing + QStringLiteral(" cannot be read; nothing was loaded"), 5000);
    QVERIFY(!form.SiteList());
}

int main(int argc, char* argv[]) { return RunWindowTest<CancelTest>(argc, argv); }

#include "test_cancel.moc"
