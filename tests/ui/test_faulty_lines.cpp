// Window tests of a log full of faulty lines: the prompt's "Do not ask again for this file" box lets
// one OK answer every later faulty line of the load, Cancel keeps its meaning, and the next file asks
// again.

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>

#include "MainForm.h"
#include "WindowHarness.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

const QString kAskAgainText = QStringLiteral("Do not ask again for this file");

// A log of attempts at 40 sites in November 2006; every faultEvery-th attempt has a unit line that
// records SENSOR FAILURE and then fails on an unknown alarm, so OK and Cancel leave different models.
QByteArray FloodLog(int attempts, int faultEvery, int& faulty) {
    QByteArray log;
    log.reserve(attempts * 80);
    faulty = 0;
    for (int i = 0; i < attempts; ++i) {
        log += QStringLiteral("*** [%1] %2/11/2006 %3:%4:00 Site: D:\\Logs\\Site%5\\\nOnline: %6\n")
                   .arg(i % 10000, 4, 10, QLatin1Char('0'))
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(i % 24, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 40, 2, 10, QLatin1Char('0'))
                   .arg(30 + i % 7)
                   .toLatin1();
        if (i % 3 == 0) log += "Unit 1 alarms: \"HIGH TEMPERATURE\"\n";
        if (i % faultEvery == faultEvery - 1) {
            log += QStringLiteral("Unit %1 alarms: \"SENSOR FAILURE\",\"BOGUS%2\"\n")
                       .arg(2 + i % 3)
                       .arg(i)
                       .toLatin1();
            ++faulty;
        }
    }
    return log;
}

bool WriteLog(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the n-th prompt by the n-th letter of script, the last letter answering every later one:
// O is OK, C Cancel, T OK with the box ticked, X Cancel with the box ticked.
ModalAnswerer::Answer Scripted(const QString& script, int& asked) {
    return [script, &asked](QDialog* dialog) {
        const QChar letter = script.at(std::min<qsizetype>(asked++, script.size() - 1));
        const QMessageBox::StandardButton button =
            letter == QLatin1Char('O') || letter == QLatin1Char('T') ? QMessageBox::Ok : QMessageBox::Cancel;
        const bool tick = letter == QLatin1Char('T') || letter == QLatin1Char('X');
        (tick ? PressTicked(button) : Press(button))(dialog);
    };
}

// What a window shows after loading path, the prompts answered by script.
struct Loaded {
    QStringList tree;
    QList<SeenBox> prompts;
    QString status;
    QStringList unexpected;
};

Loaded LoadAnswering(const QString& path, const QString& script) {
    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    // The large log under the sanitizers on a busy machine takes far longer than the usual deadline,
    // after which the answerer would cancel the prompt it finds open.
    ModalAnswerer answerer(300000);
    int asked = 0;
    answerer.On(QStringLiteral("ParserPrompt"), Scripted(script, asked));
    form.LoadLog(path, false);
    return {TreeTexts(form), answerer.BoxesNamed(QStringLiteral("ParserPrompt")), StatusTextOf(form),
            answerer.unexpected};
}

}  // namespace

class FaultyLinesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void askingAgain_data();
    void askingAgain();
    void nextFileAsksAgain();

private:
    QTemporaryDir logs_;
    QString smallLog_;  // read in one pass
    int smallFaulty_ = 0;
    QString largeLog_;  // large enough to be read in parallel parts, its prompts replayed in order
    int largeFaulty_ = 0;
};

void FaultyLinesTest::initTestCase() {
    smallLog_ = logs_.filePath(QStringLiteral("flood.log"));
    largeLog_ = logs_.filePath(QStringLiteral("large flood.log"));
    QVERIFY(WriteLog(smallLog_, FloodLog(600, 5, smallFaulty_)));
    QVERIFY(WriteLog(largeLog_, FloodLog(160000, 8000, largeFaulty_)));
    QCOMPARE(smallFaulty_, 120);
    QCOMPARE(largeFaulty_, 20);
    QVERIFY(QFileInfo(largeLog_).size() > 9 << 20);
}

void FaultyLinesTest::askingAgain_data() {
    QTest::addColumn<bool>("large");
    QTest::addColumn<QString>("script");  // the answers, as Scripted reads them
    QTest::addColumn<int>("prompts");     // prompts shown; -1: one per faulty line

    QTest::newRow("ticked OK at the first prompt") << false << "T" << 1;
    QTest::newRow("OK twice, then ticked OK") << false << "OOT" << 3;
    QTest::newRow("not ticked: every faulty line asks") << false << "O" << -1;
    QTest::newRow("ticked Cancel stops at once") << false << "X" << 1;
    QTest::newRow("OK, then ticked Cancel") << false << "OX" << 2;
    QTest::newRow("large log read in parts, ticked OK") << true << "OT" << 2;
    QTest::newRow("large log read in parts, not ticked") << true << "O" << -1;
}

void FaultyLinesTest::askingAgain() {
    QFETCH(bool, large);
    QFETCH(QString, script);
    QFETCH(int, prompts);
    const QString& log = large ? largeLog_ : smallLog_;
    const int faulty = large ? largeFaulty_ : smallFaulty_;
    if (prompts < 0) prompts = faulty;

    const Loaded seen = LoadAnswering(log, script);
    QVERIFY2(seen.unexpected.isEmpty(), qPrintable(seen.unexpected.join(QLatin1String(", "))));
    QCOMPARE(seen.prompts.size(), prompts);
    for (const SeenBox& prompt : seen.prompts) {
        // The prompt as ever (caption, text, no icon, OK and Cancel), unchanged but for its check box, which
        // starts unticked every time.
        QVERIFY2(prompt.caption.startsWith(QLatin1String("BrelLogParser Error: ")),
                 qPrintable(prompt.caption));
        QVERIFY2(prompt.text.startsWith(QLatin1String("Line ")), qPrintable(prompt.text));
        QCOMPARE(prompt.icon, QMessageBox::NoIcon);
        QCOMPARE(prompt.buttons, QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel));
        QCOMPARE(prompt.checkBox, kAskAgainText);
        QVERIFY(!prompt.ticked);
    }

    // The model is the one the same answers give without the box: an OK that stopped the asking
    // stands for OK at every later prompt, and a ticked Cancel is a Cancel.
    QString untickedScript = script;
    untickedScript.replace(QLatin1Char('T'), QLatin1Char('O')).replace(QLatin1Char('X'), QLatin1Char('C'));
    const Loaded reference = LoadAnswering(log, untickedScript);
    QVERIFY2(reference.unexpected.isEmpty(), qPrintable(reference.unexpected.join(QLatin1String(", "))));
    const bool readToEnd = untickedScript.endsWith(QLatin1Char('O'));
    QCOMPARE(reference.prompts.size(), readToEnd ? faulty : script.size());
    QCOMPARE(seen.tree, reference.tree);
    QVERIFY(!seen.tree.isEmpty());
    for (int i = 0; i < seen.prompts.size(); ++i) QCOMPARE(seen.prompts[i].text, reference.prompts[i].text);

    // Only a load whose asking was stopped tells how many faulty lines it passed over.
    const bool ticked = script.endsWith(QLatin1Char('T'));
    const QString name = QFileInfo(log).fileName();
    QCOMPARE(seen.status,
             ticked ? QStringLiteral("%1 faulty lines passed over in %2").arg(faulty).arg(name) : QString());
    QCOMPARE(reference.status, QString());
}

void FaultyLinesTest::nextFileAsksAgain() {
    const QString other = logs_.filePath(QStringLiteral("other flood.log"));
    int otherFaulty = 0;
    QVERIFY(WriteLog(other, FloodLog(90, 3, otherFaulty)));

    TempSettings settings;
    settings.StoreFilter(kNov1, kNov30, 0);
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ParserPrompt"), PressTicked(QMessageBox::Ok));

    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(smallLog_));
    ClickToolButton(form, "dxFileOpen");
    QCOMPARE(answerer.BoxesNamed(QStringLiteral("ParserPrompt")).size(), 1);
    QCOMPARE(StatusTextOf(form),
             QStringLiteral("%1 faulty lines passed over in flood.log").arg(smallFaulty_));

    // Add reads another file: its first faulty line asks again, with the box unticked.
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(other));
    ClickToolButton(form, "dxFileAdd");
    const QList<SeenBox> prompts = answerer.BoxesNamed(QStringLiteral("ParserPrompt"));
    QCOMPARE(prompts.size(), 2);
    QVERIFY(!prompts[1].ticked);
    QCOMPARE(prompts[1].text, QStringLiteral(R"(Line 8: "Unit 4 alarms: "SENSOR FAILURE","BOGUS2"")"));
    QCOMPARE(StatusTextOf(form),
             QStringLiteral("%1 faulty lines passed over in other flood.log").arg(otherFaulty));

    // So does the same file opened once more.
    answerer.On(QStringLiteral("OpenDialog1"), ChooseFile(smallLog_));
    ClickToolButton(form, "dxFileOpen");
    QCOMPARE(answerer.BoxesNamed(QStringLiteral("ParserPrompt")).size(), 3);
    QVERIFY2(answerer.unexpected.isEmpty(), qPrintable(answerer.unexpected.join(QLatin1String(", "))));
    QCOMPARE(RecentFilesOf(form), (QStringList{smallLog_, other}));
}

int main(int argc, char* argv[]) { return RunWindowTest<FaultyLinesTest>(argc, argv); }

#include "test_faulty_lines.moc"
