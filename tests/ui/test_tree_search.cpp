// Window tests of finding a site: the field above the tree narrows the sites shown to those whose
// name contains the text typed, in any case, with the count beside it; sorting, grey rows,
// Expand/Collapse and the focus work on the rows shown; Esc clears, Ctrl+F comes to the field.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <cstdio>

#include "ChartReading.h"
#include "MainForm.h"
#include "SiteTreeModel.h"
#include "WindowHarness.h"

using kelvane::SiteTreeModel;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

// tree_search.log: North Bay (3 connections, units 1 and 2), NORTHAMPTON (1, unit 1), Northwich
// (never connected, unit 4), East Northfield (2, units 1 and 2), Southport (1, unit 3), Wells (1, no
// units) and Öland (1, unit 1), all in November 2006.
const QStringList kAllSites{"East Northfield", "NORTHAMPTON", "North Bay", "Northwich",
                            "Southport",       "Wells",       "Öland"};
const QStringList kNorthSites{"East Northfield", "NORTHAMPTON", "North Bay", "Northwich"};

QLineEdit* SearchField(const TForm1& form) { return Find<QLineEdit>(form, "SiteSearch"); }
QString CountText(const TForm1& form) { return Find<QLabel>(form, "SiteSearchCount")->text(); }

// Types text into the search field key by key, as the user does, after clearing it.
void TypeSearch(const TForm1& form, const QString& text) {
    SearchField(form)->clear();
    // Character by character with its text, accented letters included.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, SearchField(form), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QStringList ExpandedSites(const TForm1& form) {
    const QTreeView* tree = TreeOf(form);
    QStringList names;
    for (int row = 0; row < tree->model()->rowCount(); ++row) {
        const QModelIndex site = tree->model()->index(row, 0);
        if (tree->isExpanded(site)) names << site.data().toString();
    }
    return Sorted(names);
}

QString CurrentName(const TForm1& form) {
    const QModelIndex current = TreeOf(form)->currentIndex();
    if (!current.isValid()) return QStringLiteral("(none)");
    if (!current.parent().isValid()) return current.data().toString();
    return current.parent().data().toString() + QLatin1Char('/') + current.data().toString();
}

struct SearchWindow : Window {
    SearchWindow() : Window(kNov1, kNov30, 0) {}
    bool Load(const QString& log = Fixture("tree_search.log")) {
        if (!Show()) return false;
        return form->LoadLog(log, false);
    }
};

}  // namespace

class TreeSearchTest : public QObject {
    Q_OBJECT

private slots:
    void filtersAndCounts_data();
    void filtersAndCounts();
    void countUsesGroupSeparators();
    void keepsFocusAndSort();
    void hiddenFocus_data();
    void hiddenFocus();
    void expandCollapseOnShownRows();
    void keys();
    void searchOutlivesRefreshAndLoad();
};

void TreeSearchTest::filtersAndCounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");

    QTest::newRow("nothing typed") << "" << kAllSites << "7 sites";
    QTest::newRow("lower case finds any case") << "north" << kNorthSites << "4 of 7 sites";
    QTest::newRow("upper case") << "NORTH" << kNorthSites << "4 of 7 sites";
    QTest::newRow("mixed case, longer") << "nOrThA" << QStringList{"NORTHAMPTON"} << "1 of 7 sites";
    QTest::newRow("inside the name, with a blank") << "th b" << QStringList{"North Bay"} << "1 of 7 sites";
    QTest::newRow("end of the name") << "PORT" << QStringList{"Southport"} << "1 of 7 sites";
    QTest::newRow("accented letter in the other case") << "öLA" << QStringList{"Öland"} << "1 of 7 sites";
    QTest::newRow("no site") << "northx" << QStringList{} << "0 of 7 sites";
}

void TreeSearchTest::filtersAndCounts() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);

    ModalAnswerer pilot;
    SearchWindow window;
    QVERIFY(window.Load());
    const TForm1& form = *window.form;
    QCOMPARE(CountText(form), QStringLiteral("7 sites"));

    TypeSearch(form, text);
    QCOMPARE(Sorted(SiteNames(form)), shown);
    QCOMPARE(CountText(form), count);

    // Units stay under their site; a site never connected stays grey.
    const QAbstractItemModel* model = TreeOf(form)->model();
    const std::map<QString, int> units{
        {"North Bay", 2}, {"NORTHAMPTON", 1}, {"Northwich", 1}, {"East Northfield", 2},
        {"Southport", 1}, {"Wells", 0},       {"Öland", 1}};
    for (const QString& name : shown) {
        const QModelIndex site = SiteRow(form, name);
        QCOMPARE(model->rowCount(site), units.at(name));
        QCOMPARE(IsGrey(site), name == QStringLiteral("Northwich"));
    }
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void TreeSearchTest::countUsesGroupSeparators() {
    // Sites Site0000 to Site1199: "site00" finds Site0000 to Site0099.
    SearchWindow window;
    const QString log = window.File("many.log");
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 1200; ++i) {
            file.write(QStringLiteral("*** [0001] 02/11/2006 09:00:00 Site: D:\\Logs\\Site%1\\\nOnline: 60\n")
                           .arg(i, 4, 10, QLatin1Char('0'))
                           .toLatin1());
        }
    }
    QVERIFY(window.Load(log));
    QCOMPARE(CountText(*window.form), QStringLiteral("1,200 sites"));
    TypeSearch(*window.form, QStringLiteral("site00"));
    QCOMPARE(CountText(*window.form), QStringLiteral("100 of 1,200 sites"));
    QCOMPARE(TreeOf(*window.form)->model()->rowCount(), 100);
}

void TreeSearchTest::keepsFocusAndSort() {
    ModalAnswerer pilot;
    SearchWindow window;
    QVERIFY(window.Load());
    const TForm1& form = *window.form;
    QTreeView* tree = TreeOf(form);
    tree->sortByColumn(kelvane::TreeRow::Conns, Qt::AscendingOrder);
    tree->setCurrentIndex(Row(form, QStringLiteral("NORTHAMPTON/1")));
    tree->expand(Row(form, QStringLiteral("North Bay")));

    // Fewer conns first among the sites shown; the focused unit, its chart and the expansion stay.
    TypeSearch(form, QStringLiteral("north"));
    QCOMPARE(SiteNames(form), (QStringList{"Northwich", "NORTHAMPTON", "East Northfield", "North Bay"}));
    QCOMPARE(CurrentName(form), QStringLiteral("NORTHAMPTON/Unit 1"));
    QCOMPARE(StatusTextOf(form), QStringLiteral("1"));
    QCOMPARE(ChartPoints(*window.Chart()), QStringList{"row 1 Sensor 01/11/2006 09:00"});
    QCOMPARE(ExpandedSites(form), (QStringList{"NORTHAMPTON", "North Bay"}));

    // A heading click sorts what is shown, the focus following its row.
    tree->sortByColumn(kelvane::TreeRow::Conns, Qt::DescendingOrder);
    QCOMPARE(SiteNames(form), (QStringList{"North Bay", "East Northfield", "NORTHAMPTON", "Northwich"}));
    QCOMPARE(CurrentName(form), QStringLiteral("NORTHAMPTON/Unit 1"));

    // Cleared, every site comes back in the sort of the moment.
    TypeSearch(form, QString());
    QCOMPARE(SiteNames(form).first(), QStringLiteral("North Bay"));
    QCOMPARE(SiteNames(form).last(), QStringLiteral("Northwich"));
    QCOMPARE(SiteNames(form).size(), kAllSites.size());
    QCOMPARE(CurrentName(form), QStringLiteral("NORTHAMPTON/Unit 1"));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void TreeSearchTest::hiddenFocus_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("focusedMeanwhile");  // empty: none
    QTest::addColumn<QString>("focusedAfter");      // once the search is cleared

    QTest::newRow("site comes back") << "Southport"
                                     << "Southport"
                                     << ""
                                     << "Southport";
    QTest::newRow("unit comes back") << "Southport/3"
                                     << "3"
                                     << ""
                                     << "Southport/Unit 3";
    QTest::newRow("another row focused meanwhile") << "Southport"
                                                   << "Southport"
                                                   << "North Bay"
                                                   << "North Bay";
}

void TreeSearchTest::hiddenFocus() {
    QFETCH(QString, focused);
    QFETCH(QString, status);
    QFETCH(QString, focusedMeanwhile);
    QFETCH(QString, focusedAfter);

    ModalAnswerer pilot;
    SearchWindow window;
    QVERIFY(window.Load());
    const TForm1& form = *window.form;
    QTreeView* tree = TreeOf(form);
    tree->setCurrentIndex(Row(form, focused));
    const QStringList points = ChartPoints(*window.Chart());
    QVERIFY(!points.isEmpty());

    // Hidden: no row is focused, the chart and the status bar still show it, as after a Refresh.
    TypeSearch(form, QStringLiteral("north"));
    QCOMPARE(CurrentName(form), QStringLiteral("(none)"));
    QCOMPARE(ChartPoints(*window.Chart()), points);
    QCOMPARE(StatusTextOf(form), status);
    // A narrower search and a wider one that still hides it change nothing of that.
    TypeSearch(form, QStringLiteral("nor"));
    QCOMPARE(CurrentName(form), QStringLiteral("(none)"));
    QCOMPARE(ChartPoints(*window.Chart()), points);

    if (!focusedMeanwhile.isEmpty()) tree->setCurrentIndex(Row(form, focusedMeanwhile));
    QTest::keyClick(SearchField(form), Qt::Key_Escape);
    QCOMPARE(SearchField(form)->text(), QString());
    QCOMPARE(CurrentName(form), focusedAfter);
    QVERIFY(tree->visualRect(tree->currentIndex()).isValid());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void TreeSearchTest::expandCollapseOnShownRows() {
    ModalAnswerer pilot;
    SearchWindow window;
    QVERIFY(window.Load());
    const TForm1& form = *window.form;
    TreeOf(form)->expand(Row(form, QStringLiteral("Southport")));

    // 0 of 4 shown sites expanded: all four expand, the hidden ones are left alone.
    TypeSearch(form, QStringLiteral("NORTH"));
    Trigger(form, "dxExpandAll");
    QCOMPARE(ExpandedSites(form), kNorthSites);
    TypeSearch(form, QString());
    QCOMPARE(ExpandedSites(form), kNorthSites);  // Southport lost its expansion while hidden

    // 4 of 7 expanded collapses all; with "o" typed (Öland has no plain o), 0 of 5 are expanded and
    // all five expand.
    Trigger(form, "dxExpandAll");
    QCOMPARE(ExpandedSites(form), QStringList{});
    TypeSearch(form, QStringLiteral("o"));
    QCOMPARE(SiteNames(form).size(), 5);
    Trigger(form, "dxExpandAll");
    QCOMPARE(ExpandedSites(form).size(), 5);
    TypeSearch(form, QString());
    QVERIFY(!TreeOf(form)->isExpanded(SiteRow(form, QStringLiteral("Wells"))));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void TreeSearchTest::keys() {
    ModalAnswerer pilot;
    SearchWindow window;
    QVERIFY(window.Load());
    TForm1& form = *window.form;
    QLineEdit* field = SearchField(form);
    QTreeView* tree = TreeOf(form);
    QCOMPARE(field->placeholderText(), QStringLiteral("Find a site"));
    QVERIFY(field->isClearButtonEnabled());
    QVERIFY2(field->toolTip().contains(QLatin1String("reports are not affected")),
             qPrintable(field->toolTip()));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Ctrl+F from the tree comes to the field and selects what it holds.
    tree->setFocus();
    field->setText(QStringLiteral("wells"));
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("wells"));
    QCOMPARE(SiteNames(form), QStringList{"Wells"});

    // Esc clears the search; Esc on the empty field goes back to the tree.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QCOMPARE(SiteNames(form).size(), kAllSites.size());
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(tree->hasFocus());

    // Enter goes to the first site found and focuses it, which shows it on the chart.
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("bay"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(tree->hasFocus());
    QCOMPARE(CurrentName(form), QStringLiteral("North Bay"));
    QCOMPARE(StatusTextOf(form), QStringLiteral("North Bay"));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void TreeSearchTest::searchOutlivesRefreshAndLoad() {
    ModalAnswerer pilot;
    SearchWindow window;
    QVERIFY(window.Load());
    const TForm1& form = *window.form;
    TypeSearch(form, QStringLiteral("north"));

    TriggerNow(form, "dxRefresh");
    QCOMPARE(Sorted(SiteNames(form)), kNorthSites);
    QCOMPARE(CountText(form), QStringLiteral("4 of 7 sites"));

    // Another log: the same search over its sites (chart_site.log holds North and South).
    window.form->LoadLog(Fixture("chart_site.log"), false);
    QCOMPARE(SiteNames(form), QStringList{"North"});
    QCOMPARE(CountText(form), QStringLiteral("1 of 2 sites"));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<TreeSearchTest>(argc, argv); }

#include "test_tree_search.moc"
