// Window tests of dropping logs on the main window: the first dropped file is opened and the others
// added, as Open and Add do, and they enter the recent files; folders, web addresses, text and
// missing files are refused with the message a failed Open gives, losing nothing; no drop is taken
// while a load runs.

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "LogLoader.h"
#include "MainForm.h"
#include "WindowHarness.h"

using kelvane::LogLoader;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

constexpr Qt::DropActions kFileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// How far a drag got: whether the window welcomed it as it entered, and whether it took the drop.
struct DropSeen {
    bool entered = false;
    bool dropped = false;
};

// Drags data over the middle of the window and drops it there, as the window system delivers it.
DropSeen DragAndDrop(QWidget& window, const QMimeData& data, Qt::DropActions actions = kFileManagerActions) {
    const QPoint at = window.rect().center();
    DropSeen seen;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    seen.entered = enter.isAccepted();
    if (!seen.entered) return seen;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    if (!move.isAccepted()) return seen;
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    seen.dropped = drop.isAccepted() && drop.dropAction() != Qt::MoveAction;
    return seen;
}

std::unique_ptr<QMimeData> FileUrls(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

}  // namespace

class DropTest : public QObject {
    Q_OBJECT

private slots:
    void dropOpensFirstAndAddsTheRest();
    void refusedDrops_data();
    void refusedDrops();
    void noDropWhileLoading();
};

void DropTest::dropOpensFirstAndAddsTheRest() {
    const QString a = Fixture("ui_open_a.log");
    const QString b = Fixture("ui_open_b.log");
    const QString before = Fixture("ui_tree.log");

    // The same window state reached by Open and Add through their dialogs.
    TempSettings referenceSettings;
    referenceSettings.StoreFilter(kNov1, kNov30, 0);
    TForm1 reference(referenceSettings.store);
    QVERIFY(ShowAndWait(reference));
    {
        ModalAnswerer answerer;
        for (const auto& [command, path] :
             {std::pair{"dxFileOpen", before}, {"dxFileOpen", a}, {"dxFileAdd", b}}) {
            answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(path));
            ClickToolButton(reference, command);
        }
        QVERIFY(answerer.unexpected.isEmpty());
    }

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(before));
    ClickToolButton(form, "dxFileOpen");
    const kelvane::TAlSiteList* shownBefore = form.SiteList();

    // A drop over the tree or the chart goes to the window, the nearest widget that takes drops.
    for (QWidget* over : {TreeOf(form)->viewport(), static_cast<QWidget*>(ChartOf(form))}) {
        QWidget* target = over;
        while (!target->isWindow() && !target->acceptDrops()) target = target->parentWidget();
        QCOMPARE(target, &form);
    }

    const auto data = FileUrls({a, b});
    const DropSeen seen = DragAndDrop(form, *data);
    QVERIFY(seen.entered);
    QVERIFY(seen.dropped);
    QTRY_COMPARE(RecentFilesOf(form), (QStringList{b, a, before}));

    // The first file replaced what was shown; the second was added to it.
    QVERIFY(form.SiteList() != shownBefore);
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "Charlie", "North"}));
    QCOMPARE(TreeTexts(form), TreeTexts(reference));
    QCOMPARE(RecentFilesOf(form), RecentFilesOf(reference));
    QCOMPARE(RecentMenuPaths(form), RecentFilesOf(form));
    QCOMPARE(answerer.shown, QStringList{"OpenDialog1"});
    QVERIFY(answerer.unexpected.isEmpty());
}

void DropTest::refusedDrops_data() {
    QTest::addColumn<QString>("kind");     // how the drop is made, see refusedDrops
    QTest::addColumn<QString>("refused");  // the name in the message, "" for no message at all

    QTest::newRow("a folder") << "folder"
                              << "<folder>";
    QTest::newRow("a log and a folder") << "log+folder"
                                        << "<folder>";
    QTest::newRow("a missing file") << "missing"
                                    << "<missing>";
    QTest::newRow("a web address") << "http"
                                   << "http://example.com/site.log";
    QTest::newRow("plain text") << "text"
                                << "North site, see the log";
    QTest::newRow("a move-only drag is not taken") << "move"
                                                   << "";
}

void DropTest::refusedDrops() {
    QFETCH(QString, kind);
    QFETCH(QString, refused);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString folder = settings.dir.path();
    const QString missing = settings.File("missing.log");
    refused.replace(QLatin1String("<folder>"), folder).replace(QLatin1String("<missing>"), missing);

    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ErrorDisplay"), PressOk());
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(Fixture("ui_open_a.log")));
    ClickToolButton(form, "dxFileOpen");
    const kelvane::TAlSiteList* shownBefore = form.SiteList();
    const QStringList treeBefore = TreeTexts(form);
    const QStringList recentBefore = RecentFilesOf(form);
    QVERIFY(!treeBefore.isEmpty());

    std::unique_ptr<QMimeData> data;
    Qt::DropActions actions = kFileManagerActions;
    if (kind == "folder") {
        data = FileUrls({folder});
    } else if (kind == "log+folder") {
        data = FileUrls({Fixture("ui_open_b.log"), folder});
    } else if (kind == "missing") {
        data = FileUrls({missing});
    } else if (kind == "http") {
        data = std::make_unique<QMimeData>();
        data->setUrls({QUrl(QStringLiteral("http://example.com/site.log"))});
    } else if (kind == "text") {
        data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("  North site, see the log\nsecond line"));
    } else {
        data = FileUrls({Fixture("ui_open_b.log")});
        actions = Qt::MoveAction;
    }

    const DropSeen seen = DragAndDrop(form, *data, actions);
    QCOMPARE(seen.dropped, !refused.isEmpty());
    if (refused.isEmpty()) {
        QVERIFY(!seen.entered);
    } else {
        QTRY_COMPARE(answerer.BoxesNamed(QStringLiteral("ErrorDisplay")).size(), 1);
        const SeenBox error = answerer.BoxesNamed(QStringLiteral("ErrorDisplay")).first();
        QCOMPARE(error.text, QStringLiteral("Error opening file: ") + refused);
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCoreApplication::processEvents();

    // Nothing shown was lost, nothing was read.
    QCOMPARE(form.SiteList(), shownBefore);
    QCOMPARE(TreeTexts(form), treeBefore);
    QCOMPARE(RecentFilesOf(form), recentBefore);
    QCOMPARE(answerer.shown.count(QStringLiteral("ErrorDisplay")), refused.isEmpty() ? 0 : 1);
    QVERIFY(answerer.unexpected.isEmpty());
}

void DropTest::noDropWhileLoading() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    auto* loader = Find<LogLoader>(form, "LogLoader");
    QVERIFY(loader);

    // A drop tried while the load runs, and one while its faulty-line prompt is up.
    const auto data = FileUrls({Fixture("ui_open_b.log")});
    QList<DropSeen> tried;
    connect(loader, &LogLoader::progressed, this, [&] {
        if (tried.isEmpty()) tried << DragAndDrop(form, *data);
    });
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ParserPrompt"), [&](QDialog* dialog) {
        tried << DragAndDrop(form, *data);
        PressOk()(dialog);
    });
    QVERIFY(form.LoadLog(Fixture("ui_prompt.log"), false));
    QCoreApplication::processEvents();
    QTest::qWait(50);

    QCOMPARE(tried.size(), 2);
    for (const DropSeen& seen : tried) {
        QVERIFY(!seen.entered);
        QVERIFY(!seen.dropped);
    }
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "Bravo"}));
    QVERIFY(RecentFilesOf(form).isEmpty());
    QCOMPARE(answerer.shown, QStringList{"ParserPrompt"});

    // Once the load is over, the same drop is taken.
    QVERIFY(DragAndDrop(form, *data).dropped);
    QTRY_COMPARE(RecentFilesOf(form), QStringList{Fixture("ui_open_b.log")});
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Charlie", "North"}));
}

int main(int argc, char* argv[]) { return RunWindowTest<DropTest>(argc, argv); }

#include "test_drop.moc"
