// Window tests of the site tree: columns, row texts, colours and order, header sorting, Refresh and
// Expand/Collapse.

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

// Checks the site tree of a whole main window against small fixture logs, reading what the view's
// model shows rather than the form's internals. A test stores a filter, builds the form on those
// settings, loads a log and then compares texts, colours, order or expansion. The filter has to be
// stored before the form is built, because the first load already counts with it. Tests that click
// headers or expand rows also show the window first. Slots ending in _data feed their table to the
// test of the same name, which runs once per row with a fresh form.
class TreeTest : public QObject {
    Q_OBJECT

private slots:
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
// The site tree

void TreeTest::treeColumns() {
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
    // The first unit under North stands for the unit rows, so the alignment rule is checked on
    // both levels of the tree.
    const QModelIndex unit = model->index(0, 0, north);
    for (const QModelIndex& row : {north, unit}) {
        for (int column = 0; column < model->columnCount(); ++column) {
            // Just the right-aligned bit is tested. A cell that gives no alignment reads as 0 and
            // so passes in columns 0 to 2, but fails in Conns and Mins.
            const auto alignment =
                Qt::Alignment(row.siblingAtColumn(column).data(Qt::TextAlignmentRole).toInt());
            QCOMPARE(bool(alignment & Qt::AlignRight), column >= 3);
        }
    }
}

// A site without connections in the period is grey, yet keeps its row and its last connection
// date, even one before the period, as Charlie's 2006-10-20. A later failed attempt follows in
// brackets. A site that never connected shows 1899-12-30 instead of a blank.
void TreeTest::treeRowTexts_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QList<QStringList>>("units");  // in the order shown

    QTest::newRow("failed attempt after the last connection")
        << "Alpha" << QStringList{"Alpha", "2006-11-16 (2006-11-17)", "SE,LT,HT", "2", "1.50"} << false
        << QList<QStringList>{{"Unit 4", "Lp1", "SE,LT", "", ""}, {"Unit 7", "", "HT", "", ""}};
    QTest::newRow("never connected, trips only")
        << "Bravo" << QStringList{"Bravo", "1899-12-30 (2006-11-17)", "AL??", "0", "0.00"} << true
        << QList<QStringList>{{"Unit 2", "Hp", "none", "", ""}};
    QTest::newRow("connected before the period only")
        << "Charlie" << QStringList{"Charlie", "2006-10-20", "none", "0", "0.00"} << true
        << QList<QStringList>{{"Unit 1", "", "none", "", ""}};
    // One second is 1/60 = 0.0167 minutes, which must round up to 0.02 and not vanish as 0.00.
    QTest::newRow("one second online") << "Delta" << QStringList{"Delta", "2006-11-12", "none", "1", "0.02"}
                                       << false << QList<QStringList>{{"Unit 5", "", "none", "", ""}};
}

void TreeTest::treeRowTexts() {
    QFETCH(QString, site);
    QFETCH(QStringList, texts);
    QFETCH(bool, grey);
    QFETCH(QList<QStringList>, units);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    form.LoadLog(Fixture("ui_tree.log"), false);
    // The names are sorted before comparing, so this checks which sites were loaded and leaves
    // their order to the sorting tests.
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));

    const QModelIndex row = SiteRow(form, site);
    QVERIFY(row.isValid());
    QCOMPARE(RowTexts(row), texts);
    for (int column = 0; column < texts.size(); ++column) {
        const QModelIndex cell = row.siblingAtColumn(column);
        QCOMPARE(IsGrey(cell), grey);
        // Both branches are compared with grey: a grey row has to answer true, a normal row false.
        QCOMPARE(grey ? IsItalicOnly(cell) : IsItalic(cell), grey);
    }

    const QAbstractItemModel* model = TreeOf(form)->model();
    QList<QStringList> shownUnits;
    for (int i = 0; i < model->rowCount(row); ++i) {
        const QModelIndex unit = model->index(i, 0, row);
        shownUnits << RowTexts(unit);
        // Unit rows have the same five columns as their site. They stay in normal type even under
        // a grey site such as Bravo.
        for (int column = 0; column < texts.size(); ++column) {
            QVERIFY(!IsGrey(unit.siblingAtColumn(column)));
            QVERIFY(!IsItalic(unit.siblingAtColumn(column)));
        }
    }
    // Comparing the whole list catches a missing or extra unit as well as a wrong text or order.
    QCOMPARE(shownUnits, units);
}

void TreeTest::alarmsSortedDescendingAtStart() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    form.LoadLog(Fixture("ui_sort.log"), false);

    const QHeaderView* header = TreeOf(form)->header();
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // This is not text order, which would put "none" ahead of "LT,HT" when descending. Sites
    // without alarms have to come last.
    const QStringList alarms{"SE", "LT,HT", "AL??", "none", "none"};
    QCOMPARE(SiteColumn(form, 2), alarms);
    // The last two sites tie on "none", so their names are left out of the check.
    QCOMPARE(SiteNames(form).mid(0, 3), (QStringList{"Alpha", "Bravo", "Charlie"}));

    // A Refresh works the rows out again and must leave them in the same alarm order.
    Trigger(form, "dxRefresh");
    QCOMPARE(SiteColumn(form, 2), alarms);
}

// The values differ from site to site in each column tested, so the ascending order is the exact
// reverse. Conns 10 and 9, and Mins 10.00 and 9.00, tell number order from text order: as text, 9
// would come out above 10.
void TreeTest::headerClickSorts_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("descending");  // site names, largest first

    QTest::newRow("Conns") << 3
                           << QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"};  // 10, 9, 2, 1, 0
    QTest::newRow("Mins") << 4
                          << QStringList{"Charlie", "Alpha", "Bravo", "Delta",
                                         "Echo"};  // 20.00, 10.00, 9.00 ...
    QTest::newRow("Site/Unit") << 0 << QStringList{"Echo", "Delta", "Charlie", "Bravo", "Alpha"};
}

void TreeTest::headerClickSorts() {
    QFETCH(int, column);
    QFETCH(QStringList, descending);
    QStringList ascending = descending;
    std::reverse(ascending.begin(), ascending.end());

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    // The header needs its real layout before the click position can be worked out from section
    // positions and sizes.
    QVERIFY(ShowAndWait(form));
    form.LoadLog(Fixture("ui_sort.log"), false);

    QHeaderView* header = TreeOf(form)->header();
    const auto clickHeader = [&] {
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        // A click outside the viewport would hit no section, so a column out of sight is reported
        // as such instead of as a wrong sort.
        QVERIFY2(header->viewport()->rect().contains(centre), "column header out of sight");
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    };

    // The expected order follows the sort indicator, so the test does not depend on which
    // direction a first click gives.
    for (int click = 1; click <= 2; ++click) {
        clickHeader();
        QCOMPARE(header->sortIndicatorSection(), column);
        QCOMPARE(SiteNames(form),
                 header->sortIndicatorOrder() == Qt::DescendingOrder ? descending : ascending);
    }
}

// Mins is the sum of the seconds online in the period over 60: all four attempts give 600 / 60 =
// 10.00. SE appears just in the rows whose period takes in 1 November.
void TreeTest::refreshAppliesControls_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("texts");  // Alarms, Conns, Mins of the site row
    QTest::addColumn<bool>("grey");

    // Attempts on 1, 5, 10 and 15 November at 09:00, online 60, 120, 180 and 240 seconds.
    QTest::newRow("longer period") << kNov1 << kNov30 << 0 << QStringList{"SE", "4", "10.00"} << false;
    // The attempt at 09:00 on the End day itself counts: 60 + 120 + 180 = 360 seconds, or 6.00.
    // With End one day earlier it drops out, leaving 3.00.
    QTest::newRow("End day included")
        << kNov1 << QDate(2006, 11, 10) << 0 << QStringList{"SE", "3", "6.00"} << false;
    QTest::newRow("End the day before")
        << kNov1 << QDate(2006, 11, 9) << 0 << QStringList{"SE", "2", "3.00"} << false;
    // Five days back from the last connection on 15 November is 10 November, which still counts:
    // 180 + 240 = 420 seconds, or 7.00. The earlier Start does not widen this.
    QTest::newRow("Days back from the last connection")
        << kNov1 << kNov30 << 5 << QStringList{"none", "2", "7.00"} << false;
    // A hundred days back lies before Start, so Start remains the limit and 1 November stays out:
    // 120 + 180 + 240 = 540 seconds, or 9.00.
    QTest::newRow("Days reaching before Start")
        << QDate(2006, 11, 5) << kNov30 << 100 << QStringList{"none", "3", "9.00"} << false;
    QTest::newRow("Start after the last attempt")
        << QDate(2006, 11, 20) << QDate(2006, 11, 25) << 0 << QStringList{"none", "0", "0.00"} << true;
}

void TreeTest::refreshAppliesControls() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, days);
    QFETCH(QStringList, texts);
    QFETCH(bool, grey);

    TempSettings settings;
    // This narrower filter gives a known state before the Refresh: the attempts of 10 and 15
    // November, 2 connections and 7.00 minutes.
    settings.StoreFilter(QDate(2006, 11, 10), QDate(2006, 11, 15), 0);
    TForm1 form(settings.store);
    form.LoadLog(Fixture("ui_refresh.log"), false);
    QCOMPARE(RowTexts(SiteRow(form, QStringLiteral("Alpha"))),
             (QStringList{"Alpha", "2006-11-15", "none", "2", "7.00"}));

    StartEdit(form)->setDate(start);
    EndEdit(form)->setDate(end);
    DaysSpin(form)->setValue(days);
    Trigger(form, "dxRefresh");

    // The row is looked up again because a model index from before the Refresh may no longer be
    // valid. The date beside the name stays 2006-11-15 whatever the period, even with no
    // connection in it.
    const QModelIndex row = SiteRow(form, QStringLiteral("Alpha"));
    QCOMPARE(RowTexts(row), (QStringList{"Alpha", "2006-11-15"} + texts));
    QCOMPARE(IsGrey(row), grey);
    // Refresh reads the controls, not the stored values.
    QCOMPARE(StartEdit(form)->date(), start);
    QCOMPARE(EndEdit(form)->date(), end);
    QCOMPARE(DaysSpin(form)->value(), days);
}

void TreeTest::refreshBeforeAnyLoad() {
    TempSettings settings;
    TForm1 form(settings.store);
    // It has to exist before the Refresh to record a message box, and the events processed
    // afterwards give a delayed one time to appear.
    ModalAnswerer answerer;
    QVERIFY(ShowAndWait(form));
    Trigger(form, "dxRefresh");
    QCoreApplication::processEvents();

    // Refresh without a log must not create a site list, fill the tree or show a message.
    QVERIFY(!form.SiteList());
    QCOMPARE(TreeOf(form)->model()->rowCount(), 0);
    QVERIFY(answerer.shown.isEmpty());
}

// With fewer than half of the sites expanded the action expands all, otherwise it collapses all.
// Of five sites, 2 expanded still expands and 3 collapses, the two counts on either side of the
// half.
void TreeTest::expandCollapse_data() {
    QTest::addColumn<QList<int>>("expandedRows");
    QTest::addColumn<bool>("expandsAll");

    QTest::newRow("0 of 5 expanded") << QList<int>{} << true;
    QTest::newRow("2 of 5 expanded") << QList<int>{0, 3} << true;
    QTest::newRow("3 of 5 expanded") << QList<int>{0, 2, 4} << false;
    QTest::newRow("5 of 5 expanded") << QList<int>{0, 1, 2, 3, 4} << false;
}

void TreeTest::expandCollapse() {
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
    // Expansion belongs to rows, so it is set after the load has filled the tree.
    for (int row : expandedRows) tree->expand(model->index(row, 0));

    const auto expandedStates = [&] {
        QList<bool> states;
        for (int row = 0; row < model->rowCount(); ++row) states << tree->isExpanded(model->index(row, 0));
        return states;
    };

    Trigger(form, "dxExpandAll");
    QCOMPARE(expandedStates(), (QList<bool>(5, expandsAll)));
    // From a uniform state the action must reverse itself: 5 of 5 expanded collapses, 0 of 5
    // expands.
    Trigger(form, "dxExpandAll");
    QCOMPARE(expandedStates(), (QList<bool>(5, !expandsAll)));
}

int main(int argc, char* argv[]) { return RunWindowTest<TreeTest>(argc, argv); }

#include "test_tree.moc"
