// Window tests of gzip-compressed logs: Open and Add read them as the plain logs, and damaged data is
// reported naming the file, an Add keeping what was read and an Open leaving the window as it was.

#include <QMessageBox>
#include <QTest>

#include "../core/GzipSupport.h"
#include "MainForm.h"
#include "WindowHarness.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

// Checks that a gzip copy of a log loads through the window's own buttons and dialogs. Qt Test
// runs openAndAdd once for each row of openAndAdd_data. Each run opens plain file A, then reads a
// compressed copy of B with the row's command, and compares the error boxes, the site list and the
// North row with the expected values. Settings, window and dialog answers are built anew in each
// run, so rows do not affect one another.
class CompressedLogsTest : public QObject {
    Q_OBJECT

private slots:
    void openAndAdd_data();
    void openAndAdd();
};

void CompressedLogsTest::openAndAdd_data() {
    QTest::addColumn<QByteArray>("command");  // run after "&Open..." of the plain file A
    QTest::addColumn<bool>("damaged");        // the compressed copy of B has a wrong checksum
    QTest::addColumn<QStringList>("sites");
    QTest::addColumn<QStringList>("north");  // the North site row

    const QStringList northA{"North", "2006-11-10", "SE", "1", "1.00"};
    // Both files hold North: A alone gives 1 and 1.00, B alone 1 and 2.00, so the merged row shows
    // 2 and 3.00 with B's later date.
    const QStringList northMerged{"North", "2006-11-12", "SE", "2", "3.00"};
    QTest::newRow("Add") << QByteArray("dxFileAdd") << false << QStringList{"Alpha", "Charlie", "North"}
                         << northMerged;
    QTest::newRow("Open") << QByteArray("dxFileOpen") << false << QStringList{"Charlie", "North"}
                          << QStringList{"North", "2006-11-12", "AL??", "1", "2.00"};
    // Expects the same as the intact Add, because the checksum follows the data and fails only
    // after all of B has been decompressed.
    QTest::newRow("Add, damaged") << QByteArray("dxFileAdd") << true
                                  << QStringList{"Alpha", "Charlie", "North"} << northMerged;
    QTest::newRow("Open, damaged") << QByteArray("dxFileOpen") << true << QStringList{"Alpha", "North"}
                                   << northA;
}

void CompressedLogsTest::openAndAdd() {
    QFETCH(QByteArray, command);
    QFETCH(bool, damaged);
    QFETCH(QStringList, sites);
    QFETCH(QStringList, north);

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    const QByteArray plain = ReadFile(Fixture("ui_open_b.log"));
    std::string bytes =
        kelvane::test::Gzip(std::string_view(plain.constData(), static_cast<std::size_t>(plain.size())));
    // A gzip stream ends with a four-byte CRC-32 and a four-byte length. Index size - 8 is the
    // first CRC byte, so flipping one bit there leaves the compressed data and the length valid.
    if (damaged) bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 1);
    const QString compressed = settings.File("b.log");  // no .gz in the name
    QFile out(compressed);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closing flushes buffered bytes to disk before the window reads the file.
    out.close();

    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ErrorDisplay"), Press(QMessageBox::Ok));
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(Fixture("ui_open_a.log")));
    ClickToolButton(form, "dxFileOpen");
    // Fixes the starting state, which a damaged Open must still show at the end.
    QCOMPARE(Sorted(SiteNames(form)), (QStringList{"Alpha", "North"}));

    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(compressed));
    ClickToolButton(form, command.constData());

    const QList<SeenBox> errors = answerer.BoxesNamed(QStringLiteral("ErrorDisplay"));
    if (damaged) {
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].text, QStringLiteral("Error reading compressed file: ") + compressed +
                                     QStringLiteral(": the data is damaged (incorrect data check)"));
        QCOMPARE(errors[0].icon, QMessageBox::Critical);
    } else {
        QVERIFY(errors.isEmpty());
    }
    QVERIFY2(answerer.unexpected.isEmpty(), qPrintable(answerer.unexpected.join(u',')));
    QCOMPARE(Sorted(SiteNames(form)), sites);
    QCOMPARE(RowTexts(SiteRow(form, QStringLiteral("North"))), north);
}

int main(int argc, char* argv[]) { return RunWindowTest<CompressedLogsTest>(argc, argv); }

#include "test_compressed_logs.moc"
