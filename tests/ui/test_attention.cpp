// Window tests of the Attention tab beside the tree: the sites it lists for a fixture and why, the
// worst sites and their sorting, a double-click and Enter that focus the site in the tree and on the
// chart, the overdue marks in the tree and the status bar; with followed logs, an append that makes a
// site overdue and a site that goes quiet as time passes, both shown without a command; and the
// "Overdue after" setting.

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "AttentionPanel.h"
#include "SettingsDialog.h"
#include "WindowHarness.h"
#include "platform/DateTime.h"

using kelvane::AttentionPanel;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

const QDate kNov17(2006, 11, 17);
const QDate kNov20(2006, 11, 20);

AttentionPanel* PanelOf(const TForm1& form) { return Find<AttentionPanel>(form, "AttentionPanel"); }

// Every row of a table as its cells joined by '|'.
QStringList TableTexts(const QTableView& table) {
    QStringList rows;
    const QAbstractItemModel* model = table.model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Shows the Attention tab and lays it out.
QTableView* ShowAttentionTab(const TForm1& form) {
    auto* tabs = Find<QTabWidget>(form, "SiteTabs");
    tabs->setCurrentWidget(PanelOf(form));
    QCoreApplication::processEvents();
    return PanelOf(form)->List();
}

// A window over logs that are not followed: now is the latest attempt in them.
void NotFollowing(Window& window) {
    window.store.setValue(QStringLiteral("View/FollowLogs"), QStringLiteral("0"));
    window.form = std::make_unique<TForm1>(window.store);
}

QString CurrentSite(const TForm1& form) {
    return TreeOf(form)->currentIndex().siblingAtColumn(0).data().toString();
}

// A log line of a site header at a time.
QByteArray Header(int n, const QDateTime& when, const char* site) {
    return QStringLiteral("*** [%1] %2 Site: D:\\Logs\\%3\\\r\n")
        .arg(n, 4, 10, QLatin1Char('0'))
        .arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QLatin1String(site))
        .toLatin1();
}

void Append(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(text), text.size());
}

}  // namespace

class AttentionTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheSitesThatNeedAttention();
    void worstSitesSortable();
    void doubleClickAndEnterFocusTheSite();
    void followedAppendShowsANewOverdueSite();
    void aSiteGoingQuietAppearsAsTimePasses();
    void overdueAfterSetting();
};

void AttentionTest::listsTheSitesThatNeedAttention() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    NotFollowing(window);
    QVERIFY(window.Show());
    QVERIFY(window.form->LoadLog(Fixture("attention_window.log"), false));
    QTableView* list = ShowAttentionTab(*window.form);

    // Now is the latest attempt (20/11/2006 20:00): the overdue sites first, the longest silence
    // first and those that never connected after them, then the failing, then the new codes.
    QCOMPARE(TableTexts(*list), (QStringList{
                                    "Bravo|Overdue|17/11/2006|3 days",
                                    "Charlie|Overdue||never connected",
                                    "Delta|Failing|20/11/2006|TAPI: Couldn't connect call",
                                    "Alpha|New codes|20/11/2006|unit 1: SENSOR VARIANCE",
                                    "Echo|New codes|20/11/2006|unit 2: SENSOR VARIANCE",
                                }));
    QCOMPARE(list->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Overdue: no success for 3 days"));
    QCOMPARE(Find<QTabWidget>(*window.form, "SiteTabs")->tabText(1), QStringLiteral("&Attention (5)"));

    // The tree marks the overdue sites in their name cell, texts unchanged; the status bar counts them.
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) {
        const QModelIndex cell = SiteRow(*window.form, QLatin1String(name));
        QVERIFY2(cell.isValid(), name);
        const bool overdue =
            QLatin1String(name) == QLatin1String("Bravo") || QLatin1String(name) == "Charlie";
        QCOMPARE(cell.data(Qt::DecorationRole).isValid(), overdue);
        QCOMPARE(cell.data().toString(), QLatin1String(name));
        QCOMPARE(cell.data(Qt::ToolTipRole).toString().contains(QLatin1String("Overdue")), overdue);
    }
    QCOMPARE(SiteRow(*window.form, "Charlie").data(Qt::ToolTipRole).toString(),
             QStringLiteral("Charlie\nOverdue: never connected"));
    QCOMPARE(Find<QLabel>(*window.form, "OverdueStatus")->text(), QStringLiteral("2 sites overdue"));

    // A Refresh with the last day alone: Alpha's codes of the 17th are no longer new; the rest stays.
    StartEdit(*window.form)->setDate(QDate(2006, 11, 20));
    Trigger(*window.form, "dxRefresh");
    QCOMPARE(TableTexts(*list), (QStringList{
                                    "Bravo|Overdue|17/11/2006|3 days",
                                    "Charlie|Overdue||never connected",
                                    "Delta|Failing|20/11/2006|TAPI: Couldn't connect call",
                                    "Echo|New codes|20/11/2006|unit 2: SENSOR VARIANCE",
                                }));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void AttentionTest::worstSitesSortable() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    QVERIFY(window.Show());
    QVERIFY(window.form->LoadLog(Fixture("attention_window.log"), false));
    ShowAttentionTab(*window.form);
    QTableView* worst = PanelOf(*window.form)->WorstTable();
    // Ranked by alarm events, then failed attempts; each figure with the period before and the change.
    QCOMPARE(TableTexts(*worst), (QStringList{
                                     "1|Alpha|2|0|+2|1|0|+1|6.00|0.00|+6.00",
                                     "2|Echo|1|0|+1|0|0|0|1.00|0.00|+1.00",
                                     "3|Bravo|0|0|0|3|0|+3|1.00|0.00|+1.00",
                                     "4|Charlie|0|0|0|2|0|+2|0.00|0.00|0.00",
                                     "5|Delta|0|0|0|1|0|+1|1.00|0.00|+1.00",
                                 }));
    // A heading click sorts by that column's numbers, a second click the other way.
    const auto sortBy = [&](int column) {
        QHeaderView* header = worst->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    const auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < worst->model()->rowCount(); ++r)
            texts << worst->model()->index(r, c).data().toString();
        return texts;
    };
    sortBy(5);  // Failed
    const QStringList failed = column(5);
    QVERIFY2(
        failed == QStringList({"0", "1", "1", "2", "3"}) || failed == QStringList({"3", "2", "1", "1", "0"}),
        qPrintable(failed.join(',')));
    sortBy(5);
    QCOMPARE(column(5).first(), failed.last());
    sortBy(1);  // Site
    const QStringList names = column(1);
    QVERIFY(names == QStringList({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) ||
            names == QStringList({"Echo", "Delta", "Charlie", "Bravo", "Alpha"}));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void AttentionTest::doubleClickAndEnterFocusTheSite() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    NotFollowing(window);
    QVERIFY(window.Show());
    QVERIFY(window.form->LoadLog(Fixture("attention_window.log"), false));
    QTableView* list = ShowAttentionTab(*window.form);
    auto* chartTabs = Find<QTabWidget>(*window.form, "ChartTabs");
    chartTabs->setCurrentIndex(1);  // the network overview in front

    // A search in the tree that hides the site is cleared to show it.
    auto* find = TreeOf(*window.form)->parentWidget()->findChild<QLineEdit*>();
    QVERIFY(find);
    find->setText(QStringLiteral("Del"));
    QCoreApplication::processEvents();

    const QRect charlie = list->visualRect(list->model()->index(1, 0));
    // As the mouse does it: a click, then the second press of the double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, charlie.center());
    QVERIFY(CurrentSite(*window.form).isEmpty());  // a single click only selects in the list
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, charlie.center());
    QCOMPARE(CurrentSite(*window.form), QStringLiteral("Charlie"));
    QVERIFY(find->text().isEmpty());
    QCOMPARE(chartTabs->currentWidget(), static_cast<QWidget*>(window.Chart()));
    QVERIFY(window.Chart()->PlottedSite());
    QCOMPARE(QString::fromStdString(window.Chart()->PlottedSite()->Name), QStringLiteral("Charlie"));
    // The Attention tab stays in front, to go on down the list.
    QCOMPARE(Find<QTabWidget>(*window.form, "SiteTabs")->currentWidget(),
             static_cast<QWidget*>(PanelOf(*window.form)));

    // Enter on a row of the worst sites.
    QTableView* worst = PanelOf(*window.form)->WorstTable();
    worst->setFocus();
    worst->setCurrentIndex(worst->model()->index(1, 1));
    QTest::keyClick(worst, Qt::Key_Return);
    QCOMPARE(CurrentSite(*window.form), QStringLiteral("Echo"));
    QCOMPARE(QString::fromStdString(window.Chart()->PlottedSite()->Name), QStringLiteral("Echo"));

    // A new load lets go of the old list's sites: the tree has no focus, the list shows the new log's.
    QVERIFY(window.form->LoadLog(Fixture("ui_open_b.log"), false));
    QVERIFY(CurrentSite(*window.form).isEmpty());
    QVERIFY(!TableTexts(*list).join(' ').contains(QLatin1String("Charlie")));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void AttentionTest::followedAppendShowsANewOverdueSite() {
    ModalAnswerer pilot;
    const QDateTime now = QDateTime::currentDateTime();
    Window window(now.date().addDays(-2), now.date(), 0);
    QVERIFY(window.Show());
    // Alpha connected an hour ago: with followed logs now is the system's time and nothing is overdue.
    const QString log = window.File("poll.log");
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Header(1, now.addSecs(-3 * 3600), "Alpha") + "Online: 60\r\n" +
                   Header(2, now.addSecs(-3600), "Alpha") + "Online: 60\r\n");
    }
    QVERIFY(window.form->LoadLog(log, false));
    QTableView* list = ShowAttentionTab(*window.form);
    QCOMPARE(TableTexts(*list), QStringList());
    QCOMPARE(Find<QLabel>(*window.form, "OverdueStatus")->text(), QStringLiteral("no site overdue"));

    // The poller writes a site that cannot be reached: it never connected, so it is overdue at once.
    Append(log, Header(3, now.addSecs(-60), "Foxtrot") + "Portix Error: TAPI: Couldn't connect call\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(TableTexts(*list), QStringList{"Foxtrot|Overdue||never connected"}, 10000);
    QCOMPARE(Find<QLabel>(*window.form, "OverdueStatus")->text(), QStringLiteral("1 site overdue"));
    QVERIFY(SiteRow(*window.form, "Foxtrot").data(Qt::DecorationRole).isValid());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void AttentionTest::aSiteGoingQuietAppearsAsTimePasses() {
    ModalAnswerer pilot;
    const QDateTime now = QDateTime::currentDateTime();
    Window window(now.date().addDays(-2), now.date(), 0);
    QVERIFY(window.Show());
    const QString log = window.File("poll.log");
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Header(1, now.addSecs(-3600), "Alpha") + "Online: 60\r\n");
    }
    QVERIFY(window.form->LoadLog(log, false));
    QTableView* list = ShowAttentionTab(*window.form);
    QCOMPARE(TableTexts(*list), QStringList());

    // Thirty and a half hours later by the panel's clock, checked every 50 ms instead of every minute: the
    // poller and Alpha are both silent, with no command and no new line.
    AttentionPanel* panel = PanelOf(*window.form);
    const kelvane::TDateTime later = kelvane::LocalTime() + 30.5 / 24;
    panel->SetClock([later] { return later; });
    panel->SetRecheckInterval(50);
    QTRY_COMPARE_WITH_TIMEOUT(TableTexts(*list).size(), 2, 5000);
    QCOMPARE(list->model()->index(0, 1).data().toString(), QStringLiteral("Poller silent"));
    QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("Alpha"));
    QCOMPARE(list->model()->index(1, 3).data().toString(), QStringLiteral("31 h"));
    QCOMPARE(Find<QLabel>(*window.form, "OverdueStatus")->text(),
             QStringLiteral("Poller silent; 1 site overdue"));

    // Following turned off: now is the latest attempt again, and nothing is overdue.
    Find<QAction>(*window.form, "FollowLogs")->setChecked(false);
    QTRY_COMPARE(TableTexts(*list), QStringList());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void AttentionTest::overdueAfterSetting() {
    ModalAnswerer pilot;
    Window window(kNov17, kNov20, 0);
    NotFollowing(window);
    QVERIFY(window.Show());
    QVERIFY(window.form->LoadLog(Fixture("attention_window.log"), false));
    QTableView* list = ShowAttentionTab(*window.form);
    QCOMPARE(TableTexts(*list).first(), QStringLiteral("Bravo|Overdue|17/11/2006|3 days"));

    // Set to 100 hours in the dialog: stored as a string, and Bravo (86 h) is no longer overdue.
    pilot.On(QStringLiteral("SettingsDialog"), [](QDialog* dialog) {
        auto* hours = dialog->findChild<QSpinBox*>(QStringLiteral("seOverdueHours"));
        if (!hours || hours->value() != 24) {
            dialog->reject();
            return;
        }
        hours->setValue(100);
        dialog->accept();
    });
    Trigger(*window.form, "dxFileSettings");
    QTRY_VERIFY(pilot.shown.contains(QStringLiteral("SettingsDialog")));
    QTRY_COMPARE(window.store.value(QStringLiteral("Attention/OverdueHours")).toString(),
                 QStringLiteral("100"));
    QCOMPARE(TableTexts(*list).first(), QStringLiteral("Charlie|Overdue||never connected"));
    QCOMPARE(Find<QLabel>(*window.form, "OverdueStatus")->text(), QStringLiteral("1 site overdue"));

    // What is stored is read as the settings are: a value that is not a whole number of hours from 1
    // to a year gives the default.
    const struct {
        const char* stored;
        int hours;
    } cases[] = {{"36", 36}, {"abc", 24}, {"0", 24}, {"-5", 24}, {"9000", 24}, {"8760", 8760}, {"", 24}};
    for (const auto& c : cases) {
        window.store.setValue(QStringLiteral("Attention/OverdueHours"), QLatin1String(c.stored));
        kelvane::SettingsDialog dialog(window.store);
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("seOverdueHours"))->value(), c.hours);
    }
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<AttentionTest>(argc, argv); }

#include "test_attention.moc"
