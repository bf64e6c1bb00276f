// Window tests of the Settings dialog: the order of log dates it offers and stores, and loads started
// after a change reading dates in the order stored while the tree still writes them its own way.

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "MainForm.h"
#include "SettingsDialog.h"
#include "WindowHarness.h"
#include "model/AlSiteList.h"

using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

// Chooses an entry of the dialog's Log dates list, then presses OK (or Cancel).
ModalAnswerer::Answer ChooseLogDates(const QString& caption, QDialogButtonBox::StandardButton press,
                                     QStringList* offered = nullptr) {
    return [caption, press, offered](QDialog* dialog) {
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("cbLogDates"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!list || !buttons) {
            dialog->reject();
            return;
        }
        if (offered) {
            offered->clear();
            for (int i = 0; i < list->count(); ++i) *offered << list->itemText(i);
            offered->append(QStringLiteral("current: ") + list->currentText());
        }
        list->setCurrentIndex(list->findText(caption));
        QTest::mouseClick(buttons->button(press), Qt::LeftButton);
    };
}

// Opens File > Settings... as the user does, from the menu.
void OpenSettings(const TForm1& form) {
    auto* fileMenu = form.menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu"));
    QVERIFY(fileMenu);
    QAction* command = nullptr;
    for (QAction* action : fileMenu->actions()) {
        if (action->objectName() == QStringLiteral("dxFileSettings")) command = action;
    }
    QVERIFY2(command, "no Settings command in the File menu");
    QCOMPARE(command->text(), QStringLiteral("Se&ttings..."));
    TriggerFromEventLoop(command);
}

// The times of the attempts of the one site loaded, as yyyy-MM-dd.
QStringList AttemptDays(const TForm1& form) {
    QStringList days;
    const kelvane::TAlSiteList* sites = form.SiteList();
    if (!sites || sites->Count() != 1) return {QStringLiteral("sites: %1").arg(sites ? sites->Count() : -1)};
    const kelvane::TAlSite& site = *sites->SiteAt(0);
    for (int i = 0; i < site.ConnCount(); ++i) {
        const kelvane::CivilDate d = kelvane::DecodeDate(site.ConnAt(i).Time);
        days << QDate(d.year, d.month, d.day).toString(Qt::ISODate);
    }
    days.sort();
    return days;
}

}  // namespace

class LogDatesTest : public QObject {
    Q_OBJECT

private slots:
    void settingsDialogStoresTheOrderAndTheNextLoadUsesIt();
    void cancelKeepsTheStoredOrder();
};

void LogDatesTest::settingsDialogStoresTheOrderAndTheNextLoadUsesIt() {
    Window window(kNov1, kNov30, 0);
    QVERIFY(window.Show());
    TForm1& form = *window.form;

    // As the system (British, day first): 11/17/2006 does not convert, 11/03/2006 is 11 March.
    ModalAnswerer answerer;
    answerer.On(QStringLiteral("ParserPrompt"), PressOk());
    QVERIFY(form.LoadLog(Fixture("month_first.log"), false));
    QCOMPARE(answerer.BoxesNamed(QStringLiteral("ParserPrompt")).size(), 1);
    QCOMPARE(AttemptDays(form), QStringList{QStringLiteral("2006-03-11")});

    QStringList offered;
    answerer.On(QStringLiteral("SettingsDialog"),
                ChooseLogDates(QStringLiteral("month-day-year"), QDialogButtonBox::Ok, &offered));
    OpenSettings(form);
    QTRY_VERIFY(answerer.shown.contains(QStringLiteral("SettingsDialog")));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(offered, (QStringList{"as the system", "day-month-year", "month-day-year", "year-month-day",
                                   "current: as the system"}));
    QCOMPARE(window.store.value(QStringLiteral("Log/DateOrder")).toString(), QStringLiteral("mdy"));
    // On disk at once, where kelvane-report reads it.
    QSettings onDisk(window.store.fileName(), QSettings::IniFormat);
    QCOMPARE(onDisk.value(QStringLiteral("Log/DateOrder")).toString(), QStringLiteral("mdy"));

    // The next load reads month first, without prompts; the tree writes dates as it always does.
    QVERIFY(form.LoadLog(Fixture("month_first.log"), false));
    QCOMPARE(answerer.BoxesNamed(QStringLiteral("ParserPrompt")).size(), 1);
    QCOMPARE(AttemptDays(form), (QStringList{"2006-11-03", "2006-11-17"}));
    const QStringList row = RowTexts(SiteRow(form, QStringLiteral("Alpha")));
    QVERIFY2(row.value(1).startsWith(QStringLiteral("2006-11-17")), qPrintable(row.join(u'|')));

    // The dialog shows what is stored when opened again.
    answerer.On(QStringLiteral("SettingsDialog"),
                ChooseLogDates(QStringLiteral("year-month-day"), QDialogButtonBox::Ok, &offered));
    OpenSettings(form);
    QTRY_COMPARE(offered.value(4), QStringLiteral("current: month-day-year"));
    QTRY_COMPARE(window.store.value(QStringLiteral("Log/DateOrder")).toString(), QStringLiteral("ymd"));
    QVERIFY2(answerer.unexpected.isEmpty(), qPrintable(answerer.unexpected.join(u',')));
}

void LogDatesTest::cancelKeepsTheStoredOrder() {
    Window window(kNov1, kNov30, 0);
    window.store.setValue(QStringLiteral("Log/DateOrder"), QStringLiteral("dmy"));
    QVERIFY(window.Show());
    ModalAnswerer answerer;
    QStringList offered;
    answerer.On(QStringLiteral("SettingsDialog"),
                ChooseLogDates(QStringLiteral("month-day-year"), QDialogButtonBox::Cancel, &offered));
    OpenSettings(*window.form);
    QTRY_VERIFY(answerer.shown.contains(QStringLiteral("SettingsDialog")));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(offered.value(4), QStringLiteral("current: day-month-year"));
    QCOMPARE(window.store.value(QStringLiteral("Log/DateOrder")).toString(), QStringLiteral("dmy"));
    QVERIFY2(answerer.unexpected.isEmpty(), qPrintable(answerer.unexpected.join(u',')));
}

int main(int argc, char* argv[]) { return RunWindowTest<LogDatesTest>(argc, argv); }

#include "test_log_dates.moc"
