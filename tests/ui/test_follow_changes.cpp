// Window tests of following a log through every way the poller changes it: lines appended, a new log
// renamed over the path (rotation), the file truncated and later grown again, and the file truncated
// and at once rewritten longer (copy-truncate). Whatever the change, the followed tree must be the
// tree a fresh window shows when it loads the final file whole, in the order of log dates chosen in
// the settings as well as in the system's. A compressed log is not followed, and the status bar says
// so without counting it among the logs followed.

#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTreeView>

#include "../core/GzipSupport.h"
#include "MainForm.h"
#include "WindowHarness.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

constexpr int kWaitMs = 10000;

enum class Change { Append, Rotate, TruncateRegrow, CopyTruncate };

// A date of November 2006 as a log of that order writes it: month first or, as the British system
// writes it, day first.
QString Date(bool monthFirst, int day) {
    const QString d = QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
    return monthFirst ? QStringLiteral("11/%1/2006").arg(d) : QStringLiteral("%1/11/2006").arg(d);
}

QString Header(bool monthFirst, int day, const char* time, const char* site) {
    return QStringLiteral("*** Polled %1 %2 Site: D:\\Logs\\%3\\\n")
        .arg(Date(monthFirst, day), QLatin1String(time), QLatin1String(site));
}

// The log as first loaded. The 17th is a date only one order can read; the 3rd reads as 3 November
// in the log's order and as 11 March in the other.
QByteArray Initial(bool monthFirst) {
    return (Header(monthFirst, 17, "09:33:49", "Alpha") +
            QStringLiteral("Online: 600\nUnit 3 alarms: \"SENSOR FAILURE\"\n") +
            Header(monthFirst, 3, "08:00:00", "Bravo") + QStringLiteral("Online: 120\n") +
            Header(monthFirst, 5, "10:00:00", "Charlie") +
            QStringLiteral("Portix Error: TAPI: Couldn't connect call\n"))
        .toLatin1();
}

// What the poller appends: a new site, further attempts of known sites, a new alarm.
QByteArray Appended(bool monthFirst) {
    return (Header(monthFirst, 17, "11:00:00", "Bravo") +
            QStringLiteral("Online: 300\nUnit 2 alarms: \"LOW TEMPERATURE\"\n") +
            Header(monthFirst, 3, "12:00:00", "Delta") + QStringLiteral("Online: 60\n") +
            Header(monthFirst, 18, "09:00:00", "Charlie") + QStringLiteral("Online: 90\n"))
        .toLatin1();
}

// The log written anew: the same first line, then Alpha's online time changed, another alarm, the
// attempts of Appended and one more site. Longer than Initial, and Initial's end falls inside one of
// its lines, so that reading on from the old end starts part way through a line.
QByteArray Rewritten(bool monthFirst) {
    return (Header(monthFirst, 17, "09:33:49", "Alpha") +
            QStringLiteral("Online: 1500\nUnit 3 alarms: \"SENSOR FAILURE\",\"HIGH TEMPERATURE\"\n") +
            Header(monthFirst, 3, "08:00:00", "Bravo") + QStringLiteral("Online: 240\n") +
            Header(monthFirst, 4, "07:15:00", "Echo") + QStringLiteral("Online: 45\nUnit 1 trips: 0002\n"))
               .toLatin1() +
           Appended(monthFirst);
}

QByteArray Final(Change change, bool monthFirst) {
    return change == Change::Append ? Initial(monthFirst) + Appended(monthFirst) : Rewritten(monthFirst);
}

void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    QVERIFY2(file.open(mode), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString FollowStatus(const TForm1& form) { return Find<QLabel>(form, "FollowStatus")->text(); }

bool ReportsUpdate(const QString& status) {
    return status.contains(QStringLiteral("updated")) || status.contains(QStringLiteral("read again"));
}

// Every site row with its units, as the tree shows them, sites in the order of their names and units
// in the order of theirs, a grey site marked: the same for two windows whatever their sort or the
// order the rows came in.
QStringList Rows(const TForm1& form) {
    const QAbstractItemModel* model = TreeOf(form)->model();
    QStringList sites;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        QStringList units;
        for (int unit = 0; unit < model->rowCount(site); ++unit)
            units << QStringLiteral("  ") + RowTexts(model->index(unit, 0, site)).join(QLatin1Char('|'));
        units.sort();
        const QString line =
            RowTexts(site).join(QLatin1Char('|')) + (IsGrey(site) ? QStringLiteral(" (grey)") : QString());
        sites << (QStringList{line} + units).join(QLatin1Char('\n'));
    }
    sites.sort();
    return sites.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

QString Shown(const QStringList& rows) { return rows.join(QLatin1Char('\n')); }

}  // namespace

Q_DECLARE_METATYPE(Change)

class FollowChangesTest : public QObject {
    Q_OBJECT

private slots:
    void followedEqualsWholeLoad_data();
    void followedEqualsWholeLoad();
    void compressedLogIsNotFollowed_data();
    void compressedLogIsNotFollowed();
};

void FollowChangesTest::followedEqualsWholeLoad_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("monthFirst");  // month-day-year chosen and a month-first log; else as the system

    const struct {
        const char* name;
        Change change;
    } changes[] = {{"append", Change::Append},
                   {"rotate", Change::Rotate},
                   {"truncate and regrow", Change::TruncateRegrow},
                   {"copy-truncate", Change::CopyTruncate}};
    for (const auto& c : changes) {
        QTest::addRow("%s, as the system", c.name) << c.change << false;
        QTest::addRow("%s, month-day-year", c.name) << c.change << true;
    }
}

void FollowChangesTest::followedEqualsWholeLoad() {
    QFETCH(Change, change);
    QFETCH(bool, monthFirst);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    if (monthFirst) settings.store.setValue(QStringLiteral("Log/DateOrder"), QStringLiteral("mdy"));
    settings.store.sync();
    const QString log = settings.File("poll.log");
    const QByteArray initial = Initial(monthFirst);
    const QByteArray last = Final(change, monthFirst);
    Write(log, initial, QIODevice::WriteOnly);
    if (change == Change::CopyTruncate) {
        QVERIFY(last.size() > initial.size());
        QVERIFY(last.startsWith(initial.left(initial.indexOf('\n') + 1)));
        QVERIFY2(last.at(initial.size() - 1) != '\n', "the old end falls inside a line of the new text");
    }

    ModalAnswerer answerer;
    TForm1 form(settings.store);
    form.show();
    QVERIFY(form.LoadLog(log, false));
    // The first load reads the log in its own order: no prompt, Alpha last connected on the 17th.
    QVERIFY2(answerer.shown.isEmpty(), qPrintable(answerer.shown.join(QLatin1Char(','))));
    QVERIFY2(
        RowTexts(SiteRow(form, QStringLiteral("Alpha"))).value(1).startsWith(QStringLiteral("2006-11-17")),
        qPrintable(Shown(Rows(form))));
    const QStringList before = Rows(form);

    switch (change) {
        case Change::Append:
            Write(log, Appended(monthFirst), QIODevice::Append);
            break;
        case Change::Rotate:
            // The poller's rotation: the new log is written beside and renamed over the path.
            Write(log + QStringLiteral(".new"), last, QIODevice::WriteOnly);
            QVERIFY(QFile::remove(log));
            QVERIFY(QFile::rename(log + QStringLiteral(".new"), log));
            break;
        case Change::TruncateRegrow: {
            // Emptied in place, seen so, and only later written again, longer than before.
            const QString status = FollowStatus(form);
            Write(log, {}, QIODevice::WriteOnly | QIODevice::Truncate);
            QTRY_VERIFY_WITH_TIMEOUT(FollowStatus(form) != status, kWaitMs);
            Write(log, last, QIODevice::WriteOnly | QIODevice::Truncate);
            break;
        }
        case Change::CopyTruncate:
            // Truncated and rewritten at once, in place: the same file, the same first line.
            Write(log, last, QIODevice::WriteOnly | QIODevice::Truncate);
            break;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(ReportsUpdate(FollowStatus(form)), qPrintable(FollowStatus(form)), kWaitMs);

    // A second window on the same settings loads the final file whole.
    TForm1 fresh(settings.store);
    fresh.show();
    QVERIFY(fresh.LoadLog(log, false));
    QVERIFY2(answerer.shown.isEmpty(), qPrintable(answerer.shown.join(QLatin1Char(','))));
    const QStringList whole = Rows(fresh);
    QVERIFY2(whole != before, "the final file must show differently from the first");

    // Waited on, in case a further round of following is still to come.
    static_cast<void>(QTest::qWaitFor([&] { return Rows(form) == whole; }, kWaitMs));
    QVERIFY2(Rows(form) == whole, qPrintable(QStringLiteral("followed:\n%1\nwhole load:\n%2\nstatus: %3")
                                                 .arg(Shown(Rows(form)), Shown(whole), FollowStatus(form))));
    QVERIFY2(answerer.shown.isEmpty(), qPrintable(answerer.shown.join(QLatin1Char(','))));
}

void FollowChangesTest::compressedLogIsNotFollowed_data() {
    // Alone: nothing is followed, and the status says only that. Added beside a plain log that the
    // poller then rotates: every log is read again as Open and Add would read them now, the
    // compressed one as it is now too, and the status counts the one log followed.
    QTest::addColumn<bool>("besideRotatedLog");
    QTest::newRow("alone") << false;
    QTest::newRow("beside a rotated plain log") << true;
}

void FollowChangesTest::compressedLogIsNotFollowed() {
    QFETCH(bool, besideRotatedLog);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QString compressed = settings.File("poll.log.gz");
    const QString plain = settings.File("link.log");
    const auto gzip = [](const QByteArray& text) {
        const std::string bytes =
            kelvane::test::Gzip(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    const auto plainLog = [](const char* site) {
        return (Header(false, 20, "09:00:00", site) + QStringLiteral("Online: 60\n")).toLatin1();
    };
    Write(compressed, gzip(Initial(false)), QIODevice::WriteOnly);
    Write(plain, plainLog("Plain"), QIODevice::WriteOnly);

    ModalAnswerer answerer;
    TForm1 form(settings.store);
    form.show();
    if (besideRotatedLog) QVERIFY(form.LoadLog(plain, false));
    QVERIFY(form.LoadLog(compressed, besideRotatedLog));
    const QString notFollowed = QStringLiteral("poll.log.gz is not followed");
    QVERIFY2(FollowStatus(form).contains(notFollowed), qPrintable(FollowStatus(form)));
    QTest::qWait(1500);  // the first look at the files, which finds nothing new
    // The rows the compressed log gave; Delta comes only with what is written to it later.
    const auto rowsOf = [](const TForm1& window) {
        QStringList rows;
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) {
            const QModelIndex site = SiteRow(window, QLatin1String(name));
            rows << (site.isValid() ? RowTexts(site).join(QLatin1Char('|'))
                                    : name + QStringLiteral(" absent"));
        }
        return rows;
    };
    const auto compressedRows = [&] { return rowsOf(form); };
    const QStringList loaded = compressedRows();
    const QString before = FollowStatus(form);

    // The compressed log is written again, longer; beside it, the plain log is rotated.
    Write(compressed, gzip(Initial(false) + Appended(false)), QIODevice::WriteOnly | QIODevice::Truncate);
    if (besideRotatedLog) {
        Write(plain + QStringLiteral(".new"), plainLog("Rotated"), QIODevice::WriteOnly);
        QVERIFY(QFile::remove(plain));
        QVERIFY(QFile::rename(plain + QStringLiteral(".new"), plain));
    }
    static_cast<void>(QTest::qWaitFor([&] { return FollowStatus(form) != before; }, 3000));
    QTest::qWait(1500);  // a poll or two more, in case one would read the compressed log

    const QString status = FollowStatus(form);
    if (!besideRotatedLog) {
        // One log, not followed: nothing claims it is followed or was read again.
        QCOMPARE(status, notFollowed);
        QCOMPARE(compressedRows(), loaded);
    } else {
        QVERIFY2(status.startsWith(QStringLiteral("Following 1 log, read again at ")) &&
                     status.endsWith(QStringLiteral("; ") + notFollowed),
                 qPrintable(status));
        // What Open and Add of both files as they are now show.
        TForm1 whole(settings.store);
        whole.show();
        QVERIFY(whole.LoadLog(plain, false));
        QVERIFY(whole.LoadLog(compressed, true));
        QVERIFY2(compressedRows() == rowsOf(whole),
                 qPrintable(QStringLiteral("followed:\n%1\nwhole load:\n%2\nstatus: %3")
                                .arg(compressedRows().join(u'\n'), rowsOf(whole).join(u'\n'), status)));
        QVERIFY(compressedRows() != loaded);
    }
    QVERIFY2(answerer.shown.isEmpty(), qPrintable(answerer.shown.join(QLatin1Char(','))));
}

int main(int argc, char* argv[]) { return RunWindowTest<FollowChangesTest>(argc, argv); }

#include "test_follow_changes.moc"
