// Window tests of the Open and Add dialogs: their first file type shows the logs a user opens (the
// example log in examples/ among them), and the type and folder chosen last are offered again by the
// next dialog, in this run and the next one.

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QTest>

#include "WindowHarness.h"

using namespace kelvane::uitest;
using kelvane::TForm1;

namespace {

const QString kExamples = QStringLiteral(KELVANE_FIXTURES "/../../examples");

// What a file dialog showed when it was answered.
struct DialogSeen {
    QStringList types;
    QString type;
    QString folder;
    QStringList listed;  // the enabled entries of its file list, once listed
};

// The names the dialog's file list shows as enabled, waiting for the folder's listing.
QStringList Listed(QFileDialog& dialog, const QString& expected) {
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!list) return {};
    QStringList names;
    const auto read = [&] {
        names.clear();
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.flags() & Qt::ItemIsEnabled) names << index.data().toString();
        }
        return names.contains(expected);
    };
    (void)QTest::qWaitFor(read, 10000);
    return names;
}

// Looks at the dialog, then answers it with next.
ModalAnswerer::Answer Look(DialogSeen& seen, const QString& folder, const QString& expected,
                           ModalAnswerer::Answer next) {
    return [&seen, folder, expected, next](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            dialog->reject();
            return;
        }
        seen.types = files->nameFilters();
        seen.type = files->selectedNameFilter();
        seen.folder = files->directory().absolutePath();
        if (!folder.isEmpty()) {
            files->setDirectory(folder);
            seen.listed = Listed(*files, expected);
        }
        next(dialog);
    };
}

}  // namespace

class OpenDialogTest : public QObject {
    Q_OBJECT
private slots:
    void firstTypeListsTheLogs_data();
    void firstTypeListsTheLogs();
    void typeAndFolderAreRememberedBetweenRuns();
};

void OpenDialogTest::firstTypeListsTheLogs_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Open") << "dxFileOpen";
    QTest::newRow("Add") << "dxFileAdd";
}

void OpenDialogTest::firstTypeListsTheLogs() {
    QFETCH(QString, command);
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    ModalAnswerer pilot;
    DialogSeen seen;
    pilot.On(QStringLiteral("OpenDialog1"), Look(seen, kExamples, QStringLiteral("sample.log"), Reject()));
    Trigger(*window.form, qPrintable(command));
    QTRY_VERIFY_WITH_TIMEOUT(pilot.shown.contains(QStringLiteral("OpenDialog1")), 10000);

    // The log type first and chosen, the described types kept after it.
    QCOMPARE(seen.types,
             (QStringList{QStringLiteral("Log files (*.log *.txt *.gz)"),
                          QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")}));
    QCOMPARE(seen.type, seen.types.first());
    QVERIFY2(seen.listed.contains(QStringLiteral("sample.log")),
             qPrintable(seen.listed.join(QLatin1String(", "))));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void OpenDialogTest::typeAndFolderAreRememberedBetweenRuns() {
    TempSettings settings;
    QVERIFY(QDir(settings.dir.path()).mkdir(QStringLiteral("logs")));
    const QString folder = settings.dir.filePath(QStringLiteral("logs"));
    const QString log = folder + QStringLiteral("/north.log");
    QVERIFY(QFile::copy(Fixture("chart_site.log"), log));

    {
        TForm1 form(settings.store);
        QVERIFY(ShowAndWait(form));
        ModalAnswerer pilot;
        DialogSeen seen;
        pilot.On(QStringLiteral("OpenDialog1"), Look(seen, QString(), QString(), [log](QDialog* dialog) {
                     qobject_cast<QFileDialog*>(dialog)->selectNameFilter(QStringLiteral("All Files (*)"));
                     ChooseFile(log)(dialog);
                 }));
        Trigger(form, "dxFileOpen");
        QTRY_VERIFY_WITH_TIMEOUT(pilot.shown.contains(QStringLiteral("OpenDialog1")), 10000);
        QCOMPARE(seen.type, QStringLiteral("Log files (*.log *.txt *.gz)"));
        QTRY_VERIFY_WITH_TIMEOUT(form.SiteList() != nullptr, 10000);
    }
    settings.store.sync();

    // The next run: the dialog opens where the log was found, with the type chosen then.
    TForm1 form(settings.store);
    QVERIFY(ShowAndWait(form));
    ModalAnswerer pilot;
    DialogSeen seen;
    pilot.On(QStringLiteral("OpenDialog1"), Look(seen, QString(), QString(), Reject()));
    Trigger(form, "dxFileAdd");
    QTRY_VERIFY_WITH_TIMEOUT(pilot.shown.contains(QStringLiteral("OpenDialog1")), 10000);
    QCOMPARE(seen.type, QStringLiteral("All Files (*)"));
    QCOMPARE(QDir(seen.folder).canonicalPath(), QDir(folder).canonicalPath());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

int main(int argc, char* argv[]) { return RunWindowTest<OpenDialogTest>(argc, argv); }

#include "test_open_dialog.moc"
