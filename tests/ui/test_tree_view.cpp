// Window tests of the site tree's view: its columns share the tree's width whatever the names (no
// horizontal scroll bar, no empty space, long names elided with the whole name in the tooltip), and
// focus coming back to the tree never picks a row for the chart by itself.

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "ChartReading.h"
#include "SiteTreeModel.h"
#include "WindowHarness.h"

using kelvane::TForm1;
using kelvane::TreeRow;
using namespace kelvane::uitest;

namespace {

const QString kLongName =
    QStringLiteral("Northern Refrigerated Distribution Centre and Cold Store Annex by Loading Bay");

// The width a column needs to show every text and its heading whole.
int WholeWidth(const QTreeView& tree, int column) {
    const QAbstractItemView& view = tree;  // public here, protected in QTreeView
    return std::max(view.sizeHintForColumn(column), tree.header()->sectionSizeHint(column));
}

// Every column within the tree's viewport and no horizontal scroll bar; what is wrong, or empty.
QString ColumnsWithin(const QTreeView& tree) {
    const QHeaderView& header = *tree.header();
    const int room = tree.viewport()->width();
    QString layout = QStringLiteral("viewport %1:").arg(room);
    for (int column = 0; column < header.count(); ++column) {
        layout += QStringLiteral(" %1 at %2 wide %3")
                      .arg(column)
                      .arg(header.sectionViewportPosition(column))
                      .arg(header.sectionSize(column));
    }
    if (tree.horizontalScrollBar()->isVisible()) return QStringLiteral("a horizontal scroll bar; ") + layout;
    for (int column = 0; column < header.count(); ++column) {
        const int left = header.sectionViewportPosition(column);
        if (left < 0 || left + header.sectionSize(column) > room || header.sectionSize(column) <= 0)
            return QStringLiteral("column %1 not within; ").arg(column) + layout;
    }
    if (header.length() != room) return QStringLiteral("the columns do not fill the width; ") + layout;
    return {};
}

// Waits until the delayed resizes of the heading have run.
void Settle() {
    QCoreApplication::processEvents();
    QTest::qWait(20);
}

}  // namespace

class TreeViewTest : public QObject {
    Q_OBJECT
private slots:
    void columnsShareTheWidth_data();
    void columnsShareTheWidth();
    void resizedColumnKeepsItsWidth();
    void focusComingBackPicksNoRow_data();
    void focusComingBackPicksNoRow();
};

void TreeViewTest::columnsShareTheWidth_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("width");        // of the window
    QTest::addColumn<bool>("elided");      // the name column is narrower than the longest name
    QTest::addColumn<bool>("textsWhole");  // Date/Time and Alarms show their texts whole

    QTest::newRow("77-character name") << "long_name.log" << 790 << true << true;
    QTest::newRow("77-character name, wide window") << "long_name.log" << 1250 << false << true;
    QTest::newRow("77-character name, narrow window") << "long_name.log" << 300 << true << false;
    QTest::newRow("short names") << "ui_open_a.log" << 790 << false << true;
    QTest::newRow("short names, wide window") << "ui_open_a.log" << 1250 << false << true;
}

void TreeViewTest::columnsShareTheWidth() {
    QFETCH(QString, log);
    QFETCH(int, width);
    QFETCH(bool, elided);
    QFETCH(bool, textsWhole);

    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    window.form->resize(width, window.form->height());
    window.form->LoadLog(Fixture(qPrintable(log)), false);
    TreeOf(*window.form)->expandAll();
    Settle();

    const QTreeView& tree = *TreeOf(*window.form);
    const QHeaderView& header = *tree.header();
    const QString within = ColumnsWithin(tree);
    QVERIFY2(within.isEmpty(), qPrintable(within));
    // The counts are always whole; the dates and alarms while there is room for them.
    for (const int column : {int(TreeRow::Conns), int(TreeRow::Mins)})
        QVERIFY2(header.sectionSize(column) >= WholeWidth(tree, column), qPrintable(QString::number(column)));
    for (const int column : {int(TreeRow::DateTime), int(TreeRow::Alarms)}) {
        QCOMPARE(header.sectionSize(column) >= WholeWidth(tree, column), textsWhole);
    }
    QCOMPARE(header.sectionSize(TreeRow::SiteUnit) < WholeWidth(tree, TreeRow::SiteUnit), elided);

    // Every name's tooltip begins with the whole name (an overdue site's says why on a line below).
    const QAbstractItemModel& model = *tree.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex name = model.index(row, TreeRow::SiteUnit);
        QCOMPARE(name.data(Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 0, 0),
                 name.data().toString());
    }
    if (log == QLatin1String("long_name.log")) QVERIFY(SiteRow(*window.form, kLongName).isValid());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void TreeViewTest::resizedColumnKeepsItsWidth() {
    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("long_name.log"), false);
    Settle();
    QTreeView& tree = *TreeOf(*window.form);
    QHeaderView& header = *tree.header();

    // As the user drags the edge of Alarms: the name column gives way, the rest stays.
    const int alarms = header.sectionSize(TreeRow::Alarms) + 60;
    const int name = header.sectionSize(TreeRow::SiteUnit);
    header.resizeSection(TreeRow::Alarms, alarms);
    Settle();
    QCOMPARE(header.sectionSize(TreeRow::SiteUnit), name - 60);
    window.form->resize(window.form->width() + 100, window.form->height());
    Settle();
    QCOMPARE(header.sectionSize(TreeRow::Alarms), alarms);
    QCOMPARE(header.sectionSize(TreeRow::SiteUnit), name + 40);
    const QString within = ColumnsWithin(tree);
    QVERIFY2(within.isEmpty(), qPrintable(within));

    // Refresh fits the columns to their content again.
    Trigger(*window.form, "dxRefresh");
    Settle();
    QCOMPARE(header.sectionSize(TreeRow::Alarms), WholeWidth(tree, TreeRow::Alarms));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void TreeViewTest::focusComingBackPicksNoRow_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("tabbing away and back") << "tab";
    QTest::newRow("a dialog opened and closed") << "dialog";
    QTest::newRow("the window deactivated and activated") << "window";
}

void TreeViewTest::focusComingBackPicksNoRow() {
    QFETCH(QString, way);

    ModalAnswerer pilot;
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    TForm1& form = *window.form;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTreeView& tree = *TreeOf(form);
    tree.setFocus(Qt::OtherFocusReason);
    form.LoadLog(Fixture("ui_open_a.log"), false);
    Settle();
    QVERIFY(!tree.currentIndex().isValid());
    const QString status = StatusTextOf(form);

    if (way == QLatin1String("tab")) {
        StartEdit(form)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(StartEdit(form)->hasFocus());
        tree.setFocus(Qt::BacktabFocusReason);
    } else if (way == QLatin1String("dialog")) {
        pilot.On(QStringLiteral("SaveDialog1"), Reject());
        Trigger(form, "dxExport");
        QTRY_VERIFY(pilot.shown.contains(QStringLiteral("SaveDialog1")));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Without a window manager nothing gives the window back its activation.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    } else {
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    QTRY_VERIFY(tree.hasFocus());
    Settle();

    QVERIFY2(!tree.currentIndex().isValid(), qPrintable(tree.currentIndex().data().toString()));
    QCOMPARE(StatusTextOf(form), status);
    QVERIFY(!window.Chart()->PlottedSite());
    QVERIFY(ChartPoints(*window.Chart()).isEmpty());

    // A key the user presses picks the first row; a row the user clicks drives the chart as well.
    QTest::keyClick(&tree, Qt::Key_Down);
    QVERIFY(tree.currentIndex().isValid());
    QCOMPARE(StatusTextOf(form), tree.currentIndex().siblingAtColumn(TreeRow::SiteUnit).data().toString());
    const QModelIndex alpha = SiteRow(form, QStringLiteral("Alpha"));
    QVERIFY(tree.currentIndex() != alpha);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(alpha).center());
    QCOMPARE(tree.currentIndex(), alpha);
    QCOMPARE(StatusTextOf(form), QStringLiteral("Alpha"));
    QVERIFY(window.Chart()->PlottedSite());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<TreeViewTest>(argc, argv); }

#include "test_tree_view.moc"
