// Window tests of following the loaded logs: what the poller appends reaches the tree keeping the
// view, faulty appended lines are listed without a modal box, following can be turned off and the
// choice is kept, and a rotated or deleted log is read again or kept.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "MainForm.h"
#include "SiteTreeModel.h"
#include "WindowHarness.h"
#include "model/AlUnit.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

// Upper limit for the waits on a condition. Each of them ends as soon as its condition holds, so
// the full ten seconds pass only when a test fails.
constexpr int kWaitMs = 10000;

// Writes the first line of an attempt, day before month. Header("S30", 3, 10) gives "*** [0001]
// 03/11/2006 10:00:00 Site: D:\Logs\S30\". The site goes in last, so that no later arg() can
// replace anything in it.
QString Header(const QString& site, int day, int hour) {
    return QStringLiteral("*** [0001] %1/11/2006 %2:00:00 Site: D:\\Logs\\%3\\\n")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(site);
}

// Sixty sites, each polled once with an alarm of unit 1.
QString SixtySites() {
    QString text;
    for (int i = 0; i < 60; ++i) {
        text += Header(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), 2, i % 24);
        text += QStringLiteral("Online: 60\nUnit 1 alarms: \"SENSOR FAILURE\"\n");
    }
    return text;
}

// Returning closes the file, so the text is out of Qt's buffer before the caller starts to wait. A
// failed QVERIFY here marks the test as failed but leaves only this helper; the caller runs on.
void Write(const QString& path, const QString& text, bool append) {
    QFile file(path);
    QVERIFY(file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
}

// Reads the label anew on each call, which lets the QTRY macros use it as a condition to repeat.
QString FollowStatus(const TForm1& form) { return Find<QLabel>(form, "FollowStatus")->text(); }

}  // namespace

// Each test makes its own temporary settings, log and window, so none depends on what another left
// behind.
class FollowTest : public QObject {
    Q_OBJECT

private slots:
    void appendReachesTreeKeepingView();
    void faultyAppendedLineListedWithoutModalBox();
    void followingOffStopsUpdates();
    void settingSurvivesRestart();
    void rotationAndDeletion();
};

// Sets up a view by hand (sort, open branch, focus, scroll position, chart range), appends to the
// log and checks that each part of it outlived the update.
void FollowTest::appendReachesTreeKeepingView() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString log = settings.File("poll.log");
    Write(log, SixtySites(), false);
    ModalAnswerer answerer;
    TForm1 form(settings.store);
    form.show();
    QVERIFY(form.LoadLog(log, false));
    QTreeView* tree = TreeOf(form);
    tree->sortByColumn(0, Qt::AscendingOrder);
    // A plain QModelIndex may go stale when the model changes, so this one serves only up to the
    // append. The row is looked up again afterwards.
    const QModelIndex s30 = SiteRow(form, QStringLiteral("S30"));
    tree->expand(s30);
    tree->setCurrentIndex(tree->model()->index(0, 0, s30));
    tree->scrollTo(SiteRow(form, QStringLiteral("S20")), QAbstractItemView::PositionAtTop);
    const QString topBefore = tree->indexAt(QPoint(1, 1)).data().toString();
    QCOMPARE(topBefore, QStringLiteral("S20"));
    auto* chart = ChartOf(form);
    // Moved inwards by 3600 at both ends, the axis no longer has the range the load gave it. An
    // update that put that range back would fail the comparisons below.
    chart->xAxis->setRange(chart->xAxis->range().lower + 3600, chart->xAxis->range().upper - 3600);
    const QCPRange range = chart->xAxis->range();

    // One append covers both cases: a further attempt of a known site and a site not seen before.
    // AAA sorts above S00 and pushes every other row down, so the top row stays the same only if
    // the scroll position is corrected.
    Write(log,
          Header(QStringLiteral("S30"), 3, 10) +
              QStringLiteral("Online: 120\nUnit 2 alarms: \"LOW TEMPERATURE\"\n") +
              Header(QStringLiteral("AAA"), 3, 11) + QStringLiteral("Online: 30\n"),
          true);
    // Both new headers count as attempts. The checks below don't wait, so they rely on this text
    // as the sign that the update has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(FollowStatus(form).contains(QStringLiteral("(+2 attempts)")), kWaitMs);

    QCOMPARE(SiteNames(form).first(), QStringLiteral("AAA"));  // a new site in its sorted place
    QCOMPARE(tree->header()->sortIndicatorSection(), 0);
    QCOMPARE(tree->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    const QModelIndex site = SiteRow(form, QStringLiteral("S30"));
    // Skips the name, date and alarm columns. Two attempts of 60 and 120 seconds make 180 seconds,
    // shown as 3.00 minutes.
    QCOMPARE(RowTexts(site).mid(3), (QStringList{"2", "3.00"}));
    QVERIFY(tree->isExpanded(site));
    QCOMPARE(tree->model()->rowCount(site), 2);
    const QModelIndex focus = tree->currentIndex();
    QCOMPARE(focus.parent().data().toString(), QStringLiteral("S30"));
    QCOMPARE(focus.data().toString(), QStringLiteral("Unit 1"));
    QCOMPARE(tree->indexAt(QPoint(1, 1)).data().toString(), topBefore);
    QCOMPARE(chart->xAxis->range().lower, range.lower);
    QCOMPARE(chart->xAxis->range().upper, range.upper);
    QVERIFY(FollowStatus(form).startsWith(QStringLiteral("Following 1 log, updated ")));
    QVERIFY2(answerer.shown.isEmpty(), qPrintable(answerer.shown.join(QLatin1Char(','))));
}

// Appends one line the parser rejects and one it accepts, to show that the first is only listed
// and doesn't stop the second from being read.
void FollowTest::faultyAppendedLineListedWithoutModalBox() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString log = settings.File("poll.log");
    Write(log, SixtySites(), false);
    ModalAnswerer answerer;
    TForm1 form(settings.store);
    form.show();
    QVERIFY(form.LoadLog(log, false));
    // Neither line follows a new header, so they continue the last attempt in the file, that of
    // S59. Reading has to resume inside that attempt.
    Write(log, QStringLiteral("Unit x trips: 5\nOnline: 99\n"), true);
    QTRY_VERIFY_WITH_TIMEOUT(FollowStatus(form).contains(QStringLiteral("1 faulty line")), kWaitMs);
    QVERIFY2(answerer.shown.isEmpty(), qPrintable(answerer.shown.join(QLatin1Char(','))));
    Trigger(form, "ShowFaultyLines");
    auto* table = Find<QTableWidget>(form, "FaultyLinesTable");
    QVERIFY(table && table->isVisible());
    QCOMPARE(table->rowCount(), 1);
    QStringList row;
    for (int c = 0; c < 4; ++c) row << table->item(0, c)->text();
    // The line number counts from the start of the file, not of the appended part: 60 sites of
    // three lines, then this one.
    QCOMPARE(row, (QStringList{log, "181", "BrelLogParser Error: Unit - no number",
                               "Line 181: \"Unit x trips: 5\""}));
    // Adding the seconds instead would give 159, shown as 2.65.
    QCOMPARE(RowTexts(SiteRow(form, QStringLiteral("S59"))).at(4),
             QStringLiteral("1.65"));  // 99 seconds replace 60
}

void FollowTest::followingOffStopsUpdates() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString log = settings.File("poll.log");
    Write(log, SixtySites(), false);
    TForm1 form(settings.store);
    form.show();
    QVERIFY(form.LoadLog(log, false));
    QAction* follow = Find<QAction>(form, "FollowLogs");
    QVERIFY(follow->isChecked());
    // The choice has to be in the settings as soon as the action changes, while the window is
    // still open.
    follow->setChecked(false);
    QCOMPARE(settings.store.value(QStringLiteral("View/FollowLogs")).toString(), QStringLiteral("0"));
    QVERIFY(FollowStatus(form).isEmpty());
    Write(log, Header(QStringLiteral("AAA"), 3, 11), true);
    // Nothing should happen here, so there is no condition to wait for. The pause gives an
    // unwanted update time to show itself.
    QTest::qWait(1600);
    QCOMPARE(SiteNames(form).size(), 60);
    // Turning it on again must also pick up what was written while it was off, which brings the
    // 61st site.
    follow->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(SiteNames(form).size(), 61, kWaitMs);
}

// Each block destroys its window before the next is made, so the choice can pass only through the
// settings. The third window shows that turning it on replaces the stored off.
void FollowTest::settingSurvivesRestart() {
    TempSettings settings;
    {
        TForm1 form(settings.store);
        QVERIFY(Find<QAction>(form, "FollowLogs")->isChecked());  // on by default
        Find<QAction>(form, "FollowLogs")->setChecked(false);
    }
    {
        TForm1 form(settings.store);
        QVERIFY(!Find<QAction>(form, "FollowLogs")->isChecked());
        Find<QAction>(form, "FollowLogs")->setChecked(true);
    }
    TForm1 form(settings.store);
    QVERIFY(Find<QAction>(form, "FollowLogs")->isChecked());
}

// Takes one window through four states of the same path: replaced, missing, a folder, and a file
// again. Each step starts from what the step before left loaded.
void FollowTest::rotationAndDeletion() {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString log = settings.File("poll.log");
    Write(log, SixtySites(), false);
    ModalAnswerer answerer;
    TForm1 form(settings.store);
    form.show();
    QVERIFY(form.LoadLog(log, false));

    // The poller starts a new log at the same path.
    Write(log + QStringLiteral(".new"), Header(QStringLiteral("ROT"), 4, 9) + QStringLiteral("Online: 60\n"),
          false);
    // QFile::rename doesn't overwrite an existing file, so the old log has to go first.
    QFile::remove(log);
    QVERIFY(QFile::rename(log + QStringLiteral(".new"), log));
    // The sixty old sites must vanish: a replaced log is loaded in place of the old one, not added
    // to it.
    QTRY_COMPARE_WITH_TIMEOUT(SiteNames(form), QStringList{"ROT"}, kWaitMs);
    QVERIFY(FollowStatus(form).contains(QStringLiteral("read again")));

    // Gone: what was loaded stays, and the status bar says so until it is back.
    QVERIFY(QFile::remove(log));
    QTRY_VERIFY_WITH_TIMEOUT(
        FollowStatus(form).contains(QStringLiteral("poll.log is missing, what was loaded is kept")), kWaitMs);
    QCOMPARE(SiteNames(form), QStringList{"ROT"});

    // A folder at the path: the message of Open, no box, nothing lost.
    QVERIFY(QDir().mkdir(log));
    QTRY_VERIFY_WITH_TIMEOUT(FollowStatus(form).contains(QStringLiteral("Error opening file: ") + log),
                             kWaitMs);
    QCOMPARE(SiteNames(form), QStringList{"ROT"});
    // The folder has to be gone before a file can be created under the same name.
    QVERIFY(QDir().rmdir(log));

    Write(log,
          Header(QStringLiteral("ROT"), 4, 9) + QStringLiteral("Online: 60\n") +
              Header(QStringLiteral("NEW"), 4, 10),
          false);
    // ROT is in the new file as well as in what was kept, yet may appear only once. The names are
    // compared in tree order, unsorted.
    QTRY_COMPARE_WITH_TIMEOUT(SiteNames(form), (QStringList{"NEW", "ROT"}), kWaitMs);
    QVERIFY(!FollowStatus(form).contains(QStringLiteral("missing")));
    QVERIFY2(answerer.shown.isEmpty(), qPrintable(answerer.shown.join(QLatin1Char(','))));
}

QTEST_MAIN(FollowTest)
#include "test_follow.moc"
