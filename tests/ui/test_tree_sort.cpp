// The site tree's sort order, column by column and in both directions, as the user sees it after
// heading clicks, with every site expanded: each sort must keep units under their sites, keep every
// site expanded and keep the focused row. The expected orders were recorded from the tree as it sorted
// before its sort keys moved into the core, so any change of order shows up here.

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdio>

#include "KelvaneApplication.h"
#include "MainForm.h"
#include "SiteTreeModel.h"

using namespace kelvane;

namespace {

QString Fixture(const char* name) { return QStringLiteral(KELVANE_FIXTURES "/") + QLatin1String(name); }

// A window with a settings file of its own whose filter covers November 2006, Days 0.
struct SortWindow {
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("kelvane.ini")), QSettings::IniFormat};
    std::unique_ptr<TForm1> form;

    SortWindow() {
        const QDate today = QDate::currentDate();
        store.setValue(QStringLiteral("Filter/Start"), QString::number(QDate(2006, 11, 1).daysTo(today)));
        store.setValue(QStringLiteral("Filter/End"), QString::number(QDate(2006, 11, 30).daysTo(today)));
        store.setValue(QStringLiteral("Filter/Days"), QStringLiteral("0"));
        store.sync();
        form = std::make_unique<TForm1>(store);
    }
};

// Every row in the order shown: a site by its name, a unit as "site/Unit n".
QStringList ShownOrder(const QTreeView& tree) {
    const QAbstractItemModel* model = tree.model();
    QStringList order;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        order << site.data().toString();
        for (int child = 0; child < model->rowCount(site); ++child) {
            order << site.data().toString() + QLatin1Char('/') +
                         model->index(child, 0, site).data().toString();
        }
    }
    return order;
}

int ExpandedSites(const QTreeView& tree) {
    int expanded = 0;
    for (int row = 0; row < tree.model()->rowCount(); ++row) {
        if (tree.isExpanded(tree.model()->index(row, 0))) ++expanded;
    }
    return expanded;
}

struct SortStep {
    int column;  // -1: a Refresh, the sort column and order kept
    Qt::SortOrder order;
    const char* expected;  // ShownOrder joined by blanks
};

// Steps run in this order in one window: ties keep the order of the step before.
const SortStep kSteps[] = {
    {2, Qt::DescendingOrder,
     "alpha alpha/Unit 2 alpha/Unit 1 alpha/Unit 10 charlie charlie/Unit 4 charlie/Unit 5 Delta "
     "Delta/Unit 1 Foxtrot Foxtrot/Unit 2 Foxtrot/Unit 1 Bravo Bravo/Unit 1 Bravo/Unit 3 echo golf"},
    {0, Qt::AscendingOrder,
     "alpha alpha/Unit 1 alpha/Unit 10 alpha/Unit 2 Bravo Bravo/Unit 1 Bravo/Unit 3 charlie "
     "charlie/Unit 4 charlie/Unit 5 Delta Delta/Unit 1 echo Foxtrot Foxtrot/Unit 1 Foxtrot/Unit 2 golf"},
    {0, Qt::DescendingOrder,
     "golf Foxtrot Foxtrot/Unit 2 Foxtrot/Unit 1 echo Delta Delta/Unit 1 charlie charlie/Unit 5 "
     "charlie/Unit 4 Bravo Bravo/Unit 3 Bravo/Unit 1 alpha alpha/Unit 2 alpha/Unit 10 alpha/Unit 1"},
    {1, Qt::AscendingOrder,
     "Delta Delta/Unit 1 alpha alpha/Unit 2 alpha/Unit 1 alpha/Unit 10 Foxtrot Foxtrot/Unit 2 "
     "Foxtrot/Unit 1 golf Bravo Bravo/Unit 3 Bravo/Unit 1 charlie charlie/Unit 5 charlie/Unit 4 echo"},
    {1, Qt::DescendingOrder,
     "echo charlie charlie/Unit 5 charlie/Unit 4 golf Bravo Bravo/Unit 1 Bravo/Unit 3 Foxtrot "
     "Foxtrot/Unit 1 Foxtrot/Unit 2 alpha alpha/Unit 10 alpha/Unit 2 alpha/Unit 1 Delta Delta/Unit 1"},
    {3, Qt::AscendingOrder,
     "Delta Delta/Unit 1 echo charlie charlie/Unit 5 charlie/Unit 4 golf Foxtrot Foxtrot/Unit 1 "
     "Foxtrot/Unit 2 alpha alpha/Unit 10 alpha/Unit 2 alpha/Unit 1 Bravo Bravo/Unit 1 Bravo/Unit 3"},
    {3, Qt::DescendingOrder,
     "Bravo Bravo/Unit 1 Bravo/Unit 3 echo charlie charlie/Unit 5 charlie/Unit 4 golf Foxtrot "
     "Foxtrot/Unit 1 Foxtrot/Unit 2 alpha alpha/Unit 10 alpha/Unit 2 alpha/Unit 1 Delta Delta/Unit 1"},
    {4, Qt::AscendingOrder,
     "Delta Delta/Unit 1 echo Foxtrot Foxtrot/Unit 1 Foxtrot/Unit 2 Bravo Bravo/Unit 1 Bravo/Unit 3 "
     "charlie charlie/Unit 5 charlie/Unit 4 golf alpha alpha/Unit 10 alpha/Unit 2 alpha/Unit 1"},
    {4, Qt::DescendingOrder,
     "Bravo Bravo/Unit 1 Bravo/Unit 3 charlie charlie/Unit 5 charlie/Unit 4 golf alpha alpha/Unit 10 "
     "alpha/Unit 2 alpha/Unit 1 echo Foxtrot Foxtrot/Unit 1 Foxtrot/Unit 2 Delta Delta/Unit 1"},
    {2, Qt::AscendingOrder,
     "golf echo Bravo Bravo/Unit 1 Bravo/Unit 3 Foxtrot Foxtrot/Unit 1 Foxtrot/Unit 2 Delta Delta/Unit "
     "1 charlie charlie/Unit 5 charlie/Unit 4 alpha alpha/Unit 10 alpha/Unit 1 alpha/Unit 2"},
    {-1, Qt::AscendingOrder,
     "echo golf Bravo Bravo/Unit 1 Bravo/Unit 3 Foxtrot Foxtrot/Unit 1 Foxtrot/Unit 2 Delta Delta/Unit "
     "1 charlie charlie/Unit 5 charlie/Unit 4 alpha alpha/Unit 10 alpha/Unit 1 alpha/Unit 2"},
};

}  // namespace

class TreeSortTest : public QObject {
    Q_OBJECT
private slots:
    void headingClicksKeepOrderExpansionAndFocus();
    void headingClickKeepsWhichSitesAreExpanded();
};

void TreeSortTest::headingClicksKeepOrderExpansionAndFocus() {
    SortWindow window;
    TForm1& form = *window.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.LoadLog(Fixture("tree_sort.log"), false);
    QTreeView& tree = *form.findChild<QTreeView*>(QStringLiteral("tl"));
    QCOMPARE(tree.model()->rowCount(), 7);
    const bool print = qEnvironmentVariableIsSet("KELVANE_PRINT_ORDERS");

    for (const SortStep& step : kSteps) {
        const QString label = QStringLiteral("column %1 %2").arg(step.column).arg(int(step.order));
        if (step.column < 0) {
            form.findChild<QAction*>(QStringLiteral("dxRefresh"))->trigger();
            tree.expandAll();
        } else {
            tree.expandAll();
            // The focus on the second site row: it must follow its site through the sort.
            const QModelIndex focused = tree.model()->index(1, 0);
            const QString focusedName = focused.data().toString();
            tree.setCurrentIndex(focused);
            tree.sortByColumn(step.column, step.order);
            QCOMPARE(tree.currentIndex().data().toString(), focusedName);
            QCOMPARE(ExpandedSites(tree), tree.model()->rowCount());
        }
        QCOMPARE(tree.header()->sortIndicatorSection(), step.column < 0 ? 2 : step.column);
        const QString shown = ShownOrder(tree).join(QLatin1Char(' '));
        if (print) {
            std::printf("%s\n    %s\n", qPrintable(label), qPrintable(shown));
            continue;
        }
        QVERIFY2(shown == QLatin1String(step.expected), qPrintable(label + QStringLiteral(": ") + shown));
    }
}

namespace {

// The names of the expanded sites, in name order.
QStringList ExpandedNames(const QTreeView& tree) {
    QStringList names;
    for (int row = 0; row < tree.model()->rowCount(); ++row) {
        const QModelIndex site = tree.model()->index(row, 0);
        if (tree.isExpanded(site)) names << site.data().toString();
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QModelIndex SiteNamed(const QTreeView& tree, const QString& name) {
    for (int row = 0; row < tree.model()->rowCount(); ++row) {
        const QModelIndex site = tree.model()->index(row, 0);
        if (site.data().toString() == name) return site;
    }
    return {};
}

struct ExpansionCase {
    const char* name;
    bool expandAll;                // every site expanded first, then collapsed are collapsed
    QStringList expanded;          // expanded one by one when not expandAll
    QStringList collapsed;         // collapsed after expandAll
    QString focusSite;             // the focused row's site
    int focusUnit;                 // its unit row, or -1 for the site row
    QStringList expectedExpanded;  // in name order
};

}  // namespace

// A heading click keeps the expanded sites expanded and no others, whether every site, some sites or
// every site but a childless one is expanded, and the focused row (a site or a unit) follows its site.
void TreeSortTest::headingClickKeepsWhichSitesAreExpanded() {
    const QStringList all{"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot", "golf"};
    const ExpansionCase cases[] = {
        {"every site, a unit focused", true, {}, {}, "charlie", 1, all},
        {"every site, a site focused", true, {}, {}, "Delta", -1, all},
        {"some sites", false, {"alpha", "Delta"}, {}, "Delta", 0, {"alpha", "Delta"}},
        {"one site", false, {"Foxtrot"}, {}, "Bravo", -1, {"Foxtrot"}},
        {"every site but a childless one",
         true,
         {},
         {"echo"},
         "alpha",
         2,
         {"alpha", "Bravo", "charlie", "Delta", "Foxtrot", "golf"}},
        {"every site but one with units",
         true,
         {},
         {"Bravo"},
         "Bravo",
         -1,
         {"alpha", "charlie", "Delta", "echo", "Foxtrot", "golf"}},
    };
    for (const ExpansionCase& c : cases) {
        SortWindow window;
        TForm1& form = *window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LoadLog(Fixture("tree_sort.log"), false);
        QTreeView& tree = *form.findChild<QTreeView*>(QStringLiteral("tl"));
        if (c.expandAll) tree.expandAll();
        for (const QString& name : c.expanded) tree.expand(SiteNamed(tree, name));
        for (const QString& name : c.collapsed) tree.collapse(SiteNamed(tree, name));
        const QModelIndex site = SiteNamed(tree, c.focusSite);
        QVERIFY2(site.isValid(), c.name);
        const QModelIndex focused = c.focusUnit < 0 ? site : tree.model()->index(c.focusUnit, 0, site);
        QVERIFY2(focused.isValid(), c.name);
        const QString focusedText = focused.data().toString();
        tree.setCurrentIndex(focused);

        for (const auto& [column, order] :
             {std::pair{3, Qt::DescendingOrder}, std::pair{0, Qt::AscendingOrder}}) {
            tree.sortByColumn(column, order);
            QVERIFY2(ExpandedNames(tree) == c.expectedExpanded,
                     qPrintable(QStringLiteral("%1: ").arg(QLatin1String(c.name)) +
                                ExpandedNames(tree).join(QLatin1Char(' '))));
            const QModelIndex current = tree.currentIndex();
            QVERIFY2(current.data().toString() == focusedText, c.name);
            const QModelIndex currentSite = c.focusUnit < 0 ? current : current.parent();
            QVERIFY2(currentSite.data().toString() == c.focusSite, c.name);
        }
    }
}

int main(int argc, char* argv[]) {
    // The fixture logs write their dates day/month/year, as the British short date does.
    qputenv("LC_ALL", "en_GB.UTF-8");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kelvane::KelvaneApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TreeSortTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tree_sort.moc"
