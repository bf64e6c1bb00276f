// Window tests of the operator's record: the context menu of a site in the tree, the attention list
// and the sites-by-days map, the panel's notes, acknowledgements, suspensions and undo, each kept in
// the file at once; acknowledged and suspended rows dimmed in the attention list with who and when,
// the record's mark in the tree; a busy, unusable or newer file; two windows on one file; and the
// record file chosen in Settings. Every file is a real SQLite file in the test's own folder.

#include <sqlite3.h>

#include <QComboBox>
#include <QFont>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include "AttentionPanel.h"
#include "RecordKeeper.h"
#include "RecordPanel.h"
#include "RecordViews.h"
#include "SettingsDialog.h"
#include "SiteDayChart.h"
#include "WindowHarness.h"
#include "platform/UserName.h"
#include "store/RecordStore.h"

using kelvane::RecordPanel;
using kelvane::RecordViews;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

const QDate kNov17(2006, 11, 17);
const QDate kNov20(2006, 11, 20);

RecordViews* ViewsOf(const TForm1& form) { return Find<RecordViews>(form, "RecordViews"); }
RecordPanel* PanelOf(const TForm1& form) { return Find<RecordPanel>(form, "RecordPanel"); }
QTableView* AttentionListOf(const TForm1& form) {
    return Find<kelvane::AttentionPanel>(form, "AttentionPanel")->List();
}

// A window over attention_window.log, not followed (now is its latest attempt, 20/11/2006 20:00), its
// record in file (made by the first change when it is not there).
struct RecordWindow : Window {
    explicit RecordWindow(const QString& file) : Window(kNov17, kNov20, 0) {
        store.setValue(QStringLiteral("View/FollowLogs"), QStringLiteral("0"));
        store.setValue(QStringLiteral("Records/File"), file);
        form = std::make_unique<TForm1>(store);
    }
    bool ShowLoaded() { return Show() && form->LoadLog(Fixture("attention_window.log"), false); }
};

// The record's menu that a view offers at a point (as a right-click there asks for it), or null.
QMenu* MenuAt(QWidget& view, const QPoint& pos) {
    emit view.customContextMenuRequested(pos);
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(top);
        if (menu && menu->objectName() == QLatin1String("RecordMenu") && menu->isVisible()) return menu;
    }
    return nullptr;
}

// Chooses an entry of a menu, as a click on it does.
bool Choose(QMenu* menu, const char* action) {
    if (!menu) return false;
    auto* entry = menu->findChild<QAction*>(QLatin1String(action));
    if (!entry || !entry->isEnabled()) {
        menu->close();
        return false;
    }
    menu->close();
    entry->trigger();
    QCoreApplication::processEvents();
    return true;
}

QPoint TreeRowPoint(const TForm1& form, const char* site) {
    return TreeOf(form)->visualRect(SiteRow(form, QLatin1String(site))).center();
}

// The row of the attention list that names a site, or -1.
int ListRow(const TForm1& form, const QString& site) {
    const QAbstractItemModel* model = AttentionListOf(form)->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() == site) return r;
    }
    return -1;
}

QString ListCell(const TForm1& form, const QString& site, int column) {
    const int row = ListRow(form, site);
    return row < 0 ? QString() : AttentionListOf(form)->model()->index(row, column).data().toString();
}

bool ListRowDimmed(const TForm1& form, const QString& site) {
    const QVariant colour =
        AttentionListOf(form)->model()->index(ListRow(form, site), 0).data(Qt::ForegroundRole);
    return colour.isValid() && colour.value<QColor>() == QColor(128, 128, 128);
}

// The panel's history as "By|Record|Text" rows, newest first.
QStringList History(const RecordPanel& panel) {
    auto* tree = panel.findChild<QTreeWidget*>(QStringLiteral("RecordHistory"));
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        rows << QStringList{item->text(1), item->text(2), item->text(3)}.join(QLatin1Char('|'));
    }
    return rows;
}

void Write(const RecordPanel& panel, const QString& text) {
    panel.findChild<QPlainTextEdit*>(QStringLiteral("RecordText"))->setPlainText(text);
}
QString Written(const RecordPanel& panel) {
    return panel.findChild<QPlainTextEdit*>(QStringLiteral("RecordText"))->toPlainText();
}
QPushButton* Button(const RecordPanel& panel, const char* name) {
    return panel.findChild<QPushButton*>(QLatin1String(name));
}

// What another program reading the file sees.
std::int64_t RecordsInFile(const QString& file) {
    kelvane::RecordStore store(file.toStdString());
    return store.Count();
}

void Exec(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QString Me() { return QString::fromStdString(kelvane::CurrentUserName()); }

}  // namespace

class RecordTest : public QObject {
    Q_OBJECT

private slots:
    void noteFromTheTreeKeptAtOnceAndUndone();
    void acknowledgeAndSuspendFromTheAttentionList();
    void mapCellOffersItsSite();
    void busyFileRefusesAndKeepsWhatWasWritten();
    void unusableFileIsLeftAlone();
    void newerFileIsShownReadOnly();
    void twoWindowsSeeEachOthersChanges();
    void settingsChooseTheFile();
};

void RecordTest::noteFromTheTreeKeptAtOnceAndUndone() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("team/records.sqlite"));
    RecordWindow window(file);
    QVERIFY(window.ShowLoaded());
    QVERIFY(!QFile::exists(file));  // nothing is made before there is something to keep
    RecordPanel* panel = PanelOf(*window.form);
    QVERIFY(!panel->isVisible());

    // Right-click on Delta's row, Add Note: the panel comes up on Delta with the keyboard in the text.
    QVERIFY(Choose(MenuAt(*TreeOf(*window.form), TreeRowPoint(*window.form, "Delta")), "RecordNote"));
    QVERIFY(panel->isVisible());
    QCOMPARE(QString::fromStdString(panel->Subject().site), QStringLiteral("Delta"));
    Write(*panel, QStringLiteral("line changed on the 12th"));
    QTest::mouseClick(Button(*panel, "RecordAddNote"), Qt::LeftButton);
    QCOMPARE(History(*panel), QStringList{Me() + QStringLiteral("|Note|line changed on the 12th")});
    QVERIFY(Written(*panel).isEmpty());
    QCOMPARE(RecordsInFile(file), 1);  // in the file at once: no save step

    // A note on a unit of Alpha, from its row's menu; the tree marks both sites, the tooltip giving
    // the latest note, the name cell's text unchanged.
    QVERIFY(Choose(MenuAt(*TreeOf(*window.form), TreeRowPoint(*window.form, "Alpha")), "RecordNote"));
    auto* unit = panel->findChild<QComboBox*>(QStringLiteral("RecordUnit"));
    unit->setCurrentIndex(unit->findText(QStringLiteral("unit 1")));
    QVERIFY(unit->currentIndex() > 0);
    Write(*panel, QStringLiteral("engineer booked"));
    QVERIFY(panel->AddNote());
    QCOMPARE(History(*panel), QStringList{Me() + QStringLiteral("|Note on unit 1|engineer booked")});
    const QModelIndex alpha = SiteRow(*window.form, QStringLiteral("Alpha"));
    QVERIFY(alpha.data(Qt::DecorationRole).isValid());
    QCOMPARE(alpha.data().toString(), QStringLiteral("Alpha"));
    const QString tip = alpha.data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(QStringLiteral("Alpha\nNote on unit 1: ") + Me()) &&
                 tip.endsWith(QStringLiteral(": engineer booked")),
             qPrintable(tip));
    QVERIFY(SiteRow(*window.form, QStringLiteral("Delta")).data(Qt::DecorationRole).isValid());
    QVERIFY(!SiteRow(*window.form, QStringLiteral("Echo")).data(Qt::DecorationRole).isValid());

    // An empty note is not kept.
    QVERIFY(!panel->AddNote());
    QCOMPARE(RecordsInFile(file), 2);

    // Undo takes the last change back, from the menu as from the panel; then nothing is left to undo.
    QVERIFY(Choose(MenuAt(*TreeOf(*window.form), TreeRowPoint(*window.form, "Echo")), "RecordUndoMenu"));
    QVERIFY(History(*panel).isEmpty());
    QVERIFY(!SiteRow(*window.form, QStringLiteral("Alpha")).data(Qt::DecorationRole).isValid());
    QCOMPARE(RecordsInFile(file), 1);
    QTest::mouseClick(Button(*panel, "RecordUndo"), Qt::LeftButton);
    QCOMPARE(RecordsInFile(file), 0);
    QVERIFY(!Button(*panel, "RecordUndo")->isEnabled());
    QVERIFY(!SiteRow(*window.form, QStringLiteral("Delta")).data(Qt::DecorationRole).isValid());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void RecordTest::acknowledgeAndSuspendFromTheAttentionList() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("records.sqlite"));
    RecordWindow window(file);
    QVERIFY(window.ShowLoaded());
    Find<QTabWidget>(*window.form, "SiteTabs")
        ->setCurrentWidget(Find<QWidget>(*window.form, "AttentionPanel"));
    QCoreApplication::processEvents();
    QTableView* list = AttentionListOf(*window.form);
    RecordPanel* panel = PanelOf(*window.form);
    auto* overdue = Find<QLabel>(*window.form, "OverdueStatus");
    QCOMPARE(overdue->text(), QStringLiteral("2 sites overdue"));
    QCOMPARE(list->model()->columnCount(), 4);  // no Record column while the record is empty

    // Bravo is overdue: acknowledged from its row's menu, with a comment.
    const auto rowPoint = [&](const char* site) {
        return list->visualRect(list->model()->index(ListRow(*window.form, QLatin1String(site)), 0)).center();
    };
    QVERIFY(Choose(MenuAt(*list, rowPoint("Bravo")), "RecordAcknowledge"));
    auto* what = panel->findChild<QComboBox*>(QStringLiteral("RecordAcknowledgeWhat"));
    QCOMPARE(what->currentText(), QStringLiteral("overdue: last success 17/11/2006 06:00"));
    Write(*panel, QStringLiteral("modem replaced Monday"));
    QVERIFY(panel->Acknowledge());
    QCOMPARE(ListCell(*window.form, QStringLiteral("Bravo"), 3).left(14), QStringLiteral("Acknowledged: "));
    QVERIFY(ListCell(*window.form, QStringLiteral("Bravo"), 3).contains(Me()));
    QVERIFY(ListCell(*window.form, QStringLiteral("Bravo"), 3)
                .endsWith(QStringLiteral(": modem replaced Monday")));
    QVERIFY(ListRowDimmed(*window.form, QStringLiteral("Bravo")));
    QVERIFY(!ListRowDimmed(*window.form, QStringLiteral("Charlie")));
    // The Record column comes before the detail, which may run long.
    QCOMPARE(list->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Record"));
    QCOMPARE(list->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Detail"));
    QCOMPARE(ListCell(*window.form, QStringLiteral("Bravo"), 4), QStringLiteral("3 days"));
    QCOMPARE(overdue->text(), QStringLiteral("1 site overdue"));
    QVERIFY(SiteRow(*window.form, QStringLiteral("Bravo"))
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("(acknowledged, ") + Me()));

    // Charlie suspended until ended: not overdue, shown suspended (dimmed, italic), no overdue mark.
    QVERIFY(Choose(MenuAt(*list, rowPoint("Charlie")), "RecordSuspend"));
    QCOMPARE(QString::fromStdString(panel->Subject().site), QStringLiteral("Charlie"));
    panel->findChild<QCheckBox*>(QStringLiteral("RecordOpenEnded"))->setChecked(true);
    Write(*panel, QStringLiteral("refit"));
    QVERIFY(panel->Suspend());
    QVERIFY(ListCell(*window.form, QStringLiteral("Charlie"), 3)
                .startsWith(QStringLiteral("Suspended: until ended, ")));
    QVERIFY(ListRowDimmed(*window.form, QStringLiteral("Charlie")));
    const QModelIndex charlieRow = list->model()->index(ListRow(*window.form, QStringLiteral("Charlie")), 0);
    QVERIFY(charlieRow.data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(overdue->text(), QStringLiteral("no site overdue"));
    const QString charlieTip =
        SiteRow(*window.form, QStringLiteral("Charlie")).data(Qt::ToolTipRole).toString();
    QVERIFY2(!charlieTip.contains(QStringLiteral("Overdue")) &&
                 charlieTip.contains(QStringLiteral("Suspended until ended")),
             qPrintable(charlieTip));

    // The suspension ended: Charlie is overdue again. It began at the moment the figures are for, so
    // ending it there leaves it covering nothing: it goes from the history (and Undo would bring it
    // back).
    QVERIFY(Button(*panel, "RecordEndSuspension")->isEnabled());
    QVERIFY(panel->EndSuspension());
    QVERIFY(!ListRowDimmed(*window.form, QStringLiteral("Charlie")));
    QCOMPARE(overdue->text(), QStringLiteral("1 site overdue"));
    QVERIFY(History(*panel).isEmpty());
    QVERIFY(!Button(*panel, "RecordEndSuspension")->isEnabled());

    // Alpha's new code acknowledged: its row dimmed; Echo's (another site) not.
    QVERIFY(Choose(MenuAt(*list, rowPoint("Alpha")), "RecordAcknowledge"));
    QCOMPARE(what->count(), 1);
    QVERIFY(what->currentText().startsWith(QStringLiteral("new code: unit 1 alarm ")));
    QVERIFY(panel->Acknowledge());
    QVERIFY(ListCell(*window.form, QStringLiteral("Alpha"), 3).startsWith(QStringLiteral("Acknowledged: ")));
    QVERIFY(ListRowDimmed(*window.form, QStringLiteral("Alpha")));
    QVERIFY(!ListRowDimmed(*window.form, QStringLiteral("Echo")));
    // A failing site has nothing to acknowledge.
    QMenu* deltaMenu = MenuAt(*list, rowPoint("Delta"));
    QVERIFY(deltaMenu);
    QVERIFY(!deltaMenu->findChild<QAction*>(QStringLiteral("RecordAcknowledge"))->isEnabled());
    deltaMenu->close();
    QCOMPARE(RecordsInFile(file), 2);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void RecordTest::mapCellOffersItsSite() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    RecordWindow window(dir.filePath(QStringLiteral("records.sqlite")));
    QVERIFY(window.ShowLoaded());
    auto* map = Find<kelvane::SiteDayChart>(*window.form, "SiteDayChart");
    QVERIFY(map);
    Find<QTabWidget>(*window.form, "ChartTabs")->setCurrentWidget(map);
    map->BringUpToDate();
    QCoreApplication::processEvents();
    // The first cell found across the map: its site is the one the menu offers.
    QPoint cell;
    const kelvane::TAlSite* site = nullptr;
    for (int y = 0; y < map->height() && !site; y += 2) {
        for (int x = 0; x < map->width() && !site; x += 2) {
            int row = 0;
            std::int64_t day = 0;
            if (map->CellAt(QPointF(x, y), row, day)) {
                site = map->Map().SiteAt(row);
                cell = QPoint(x, y);
            }
        }
    }
    QVERIFY(site);
    QVERIFY(Choose(MenuAt(*map, cell), "RecordShow"));
    QCOMPARE(PanelOf(*window.form)->Subject().site, site->Name);
    QVERIFY(PanelOf(*window.form)->isVisible());
    // Where there is no cell, no menu.
    QVERIFY(!MenuAt(*map, QPoint(1, 1)));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void RecordTest::busyFileRefusesAndKeepsWhatWasWritten() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("records.sqlite"));
    { kelvane::RecordStore made(file.toStdString()); }
    RecordWindow window(file);
    QVERIFY(window.ShowLoaded());
    RecordPanel* panel = PanelOf(*window.form);
    QVERIFY(Choose(MenuAt(*TreeOf(*window.form), TreeRowPoint(*window.form, "Echo")), "RecordNote"));

    // Another writer holds the file past the busy timeout: refused, said, the text kept.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Write(*panel, QStringLiteral("sensor alarm known"));
    QVERIFY(!panel->AddNote());
    QVERIFY2(panel->Message().contains(QStringLiteral("being changed by someone else")),
             qPrintable(panel->Message()));
    QVERIFY(panel->Message().contains(QStringLiteral("still here to try again")));
    QCOMPARE(Written(*panel), QStringLiteral("sensor alarm known"));
    QVERIFY(History(*panel).isEmpty());

    // The other writer done: the same button again keeps it.
    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    QVERIFY(panel->AddNote());
    QVERIFY(panel->Message().isEmpty());
    QCOMPARE(History(*panel), QStringList{Me() + QStringLiteral("|Note|sensor alarm known")});
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void RecordTest::unusableFileIsLeftAlone() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("records.sqlite"));
    const QByteArray bytes("Site notes, kept by hand\r\nAlpha: engineer booked\r\n");
    {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(bytes);
    }
    {
        RecordWindow window(file);
        QVERIFY(window.ShowLoaded());  // the logs load all the same
        QVERIFY(SiteRow(*window.form, QStringLiteral("Alpha")).isValid());
        RecordPanel* panel = PanelOf(*window.form);
        QVERIFY(Choose(MenuAt(*TreeOf(*window.form), TreeRowPoint(*window.form, "Alpha")), "RecordShow"));
        QVERIFY2(panel->Message().contains(QStringLiteral("not a database")), qPrintable(panel->Message()));
        QVERIFY(panel->Message().contains(QStringLiteral("works without the operator's record")));
        QVERIFY(!Button(*panel, "RecordAddNote")->isEnabled());
        QVERIFY(!panel->AddNote());
        QMenu* menu = MenuAt(*TreeOf(*window.form), TreeRowPoint(*window.form, "Alpha"));
        QVERIFY(menu);
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("RecordNote"))->isEnabled());
        menu->close();
        ViewsOf(*window.form)->Keeper().Poll();
    }
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);  // never overwritten or "repaired"
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void RecordTest::newerFileIsShownReadOnly() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("records.sqlite"));
    {
        kelvane::RecordStore store(file.toStdString());
        QVERIFY(store.Add(kelvane::MakeNote("Alpha", kelvane::kNoUnit, "kept by a newer Kelvane")).Ok());
    }
    Exec(file, "PRAGMA user_version = 99");
    RecordWindow window(file);
    QVERIFY(window.ShowLoaded());
    RecordPanel* panel = PanelOf(*window.form);
    QVERIFY(Choose(MenuAt(*TreeOf(*window.form), TreeRowPoint(*window.form, "Alpha")), "RecordShow"));
    QCOMPARE(History(*panel), QStringList{Me() + QStringLiteral("|Note|kept by a newer Kelvane")});
    QVERIFY2(panel->Message().contains(QStringLiteral("newer Kelvane")), qPrintable(panel->Message()));
    QVERIFY(!Button(*panel, "RecordAddNote")->isEnabled());
    QVERIFY(SiteRow(*window.form, QStringLiteral("Alpha")).data(Qt::DecorationRole).isValid());
    QVERIFY(!ViewsOf(*window.form)->Keeper().CanChange());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void RecordTest::twoWindowsSeeEachOthersChanges() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shared.sqlite"));
    RecordWindow first(file);
    RecordWindow second(file);
    QVERIFY(first.ShowLoaded());
    QVERIFY(second.ShowLoaded());
    RecordPanel* secondPanel = PanelOf(*second.form);
    QVERIFY(Choose(MenuAt(*TreeOf(*second.form), TreeRowPoint(*second.form, "Alpha")), "RecordShow"));
    QVERIFY(History(*secondPanel).isEmpty());

    // The first window makes the file with its note; the second sees it on its next look at the file.
    RecordPanel* firstPanel = PanelOf(*first.form);
    QVERIFY(Choose(MenuAt(*TreeOf(*first.form), TreeRowPoint(*first.form, "Alpha")), "RecordNote"));
    Write(*firstPanel, QStringLiteral("from the first window"));
    QVERIFY(firstPanel->AddNote());
    ViewsOf(*second.form)->Keeper().Poll();
    QCOMPARE(History(*secondPanel), QStringList{Me() + QStringLiteral("|Note|from the first window")});
    QVERIFY(SiteRow(*second.form, QStringLiteral("Alpha")).data(Qt::DecorationRole).isValid());

    // And back: the second's suspension shows in the first.
    QVERIFY(Choose(MenuAt(*TreeOf(*second.form), TreeRowPoint(*second.form, "Bravo")), "RecordSuspend"));
    QVERIFY(secondPanel->Suspend());
    ViewsOf(*first.form)->Keeper().Poll();
    QVERIFY(SiteRow(*first.form, QStringLiteral("Bravo"))
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("Suspended until")));
    // The second's undo cannot take back the first's note: only its own change goes.
    QVERIFY(secondPanel->UndoLast());
    QCOMPARE(RecordsInFile(file), 1);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void RecordTest::settingsChooseTheFile() {
    ModalAnswerer pilot;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.sqlite"));
    const QString second = dir.filePath(QStringLiteral("second.sqlite"));
    {
        kelvane::RecordStore store(second.toStdString());
        QVERIFY(store.Add(kelvane::MakeNote("Echo", kelvane::kNoUnit, "in the second file")).Ok());
    }
    RecordWindow window(first);
    QVERIFY(window.ShowLoaded());
    QVERIFY(!SiteRow(*window.form, QStringLiteral("Echo")).data(Qt::DecorationRole).isValid());

    // The dialog shows the file chosen, the default as its placeholder; another file typed and accepted.
    pilot.On(QStringLiteral("SettingsDialog"), [&](QDialog* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("leRecordsFile"));
        QCOMPARE(QDir::fromNativeSeparators(field->text()), first);
        QVERIFY(field->placeholderText().endsWith(QStringLiteral("records.sqlite")));
        field->setText(QDir::toNativeSeparators(second));
        dialog->accept();
    });
    Trigger(*window.form, "dxFileSettings");
    QTRY_COMPARE(window.store.value(QStringLiteral("Records/File")).toString(), second);
    QTRY_VERIFY(SiteRow(*window.form, QStringLiteral("Echo")).data(Qt::DecorationRole).isValid());
    QCOMPARE(ViewsOf(*window.form)->Keeper().File(), second);

    // Emptied: back to the default (the test's data folder), nothing written there.
    pilot.On(QStringLiteral("SettingsDialog"), [&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("leRecordsFile"))->clear();
        dialog->accept();
    });
    Trigger(*window.form, "dxFileSettings");
    QTRY_VERIFY(!window.store.contains(QStringLiteral("Records/File")));
    QTRY_VERIFY(!SiteRow(*window.form, QStringLiteral("Echo")).data(Qt::DecorationRole).isValid());
    QVERIFY(ViewsOf(*window.form)->Keeper().File().endsWith(QStringLiteral("records.sqlite")));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<RecordTest>(argc, argv); }

#include "test_record.moc"
