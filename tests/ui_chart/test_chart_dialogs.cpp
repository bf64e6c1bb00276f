// Widget tests of the connection chart, its hover readout and printing, and of the two report
// dialogs: their controls, Export compared with the core's report builders, Done and reopening,
// and a report file that cannot be created. The window runs on the offscreen platform; every modal
// dialog it opens is answered from the test while its loop runs, and given up after a deadline.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>

#include "ConnectionChart.h"
#include "ExportForm.h"
#include "ExportForm2.h"
#include "KelvaneApplication.h"
#include "MainForm.h"
#include "QtLocale.h"
#include "SiteTreeModel.h"
#include "UiText.h"
#include "WindowTestSupport.h"
#include "reports/ConnReport.h"
#include "reports/ReportWriter.h"
#include "reports/SiteReport.h"

using kelvane::ConnectionChart;
using kelvane::ExportDialog;
using kelvane::ReportLines;
using kelvane::TForm1;
using namespace kelvane::uitest;

namespace {

// The filter of most tests: 1 to 5 November 2006, so the chart runs to the start of 6 November.
const QDate kStart(2006, 11, 1);
const QDate kEnd(2006, 11, 5);

// The chart's time value of a wall-clock time: seconds since 1970 as if the time were UTC.
double Key(const QDateTime& when) {
    // The date and time are relabelled as UTC, not converted, so the zone of the machine and its
    // summer time shift nothing. 1 November 2006 00:00 gives 1162339200 whatever zone "when"
    // carries.
    return static_cast<double>(QDateTime(when.date(), when.time(), Qt::UTC).toSecsSinceEpoch());
}

// The start of the day: the End date plus one day, passed here, gives the right edge of the axis.
double Key(const QDate& day) { return Key(QDateTime(day, QTime(0, 0))); }

// Day comes before month, the reverse of QDate's order: At(2, 11, 18) is 2 November 2006, 18:00.
// The year is fixed to that of the fixture logs.
QDateTime At(int day, int month, int hour, int minute = 0) {
    return QDateTime(QDate(2006, month, day), QTime(hour, minute), Qt::UTC);
}

// Takes the system locale, which main() sets through LC_ALL, and not the default QLocale. The
// hover tests compare the beginning of the status text with it.
QString ShortDate(const QDate& day) { return QLocale::system().toString(day, QLocale::ShortFormat); }

// A shown main window over settings of its own, with a date filter stored as the window keeps it.
struct Window {
    // The order of these three members matters. They are destroyed in reverse, so the form goes
    // first, then the settings, which write their changes back on destruction, and last the folder
    // that holds the settings file.
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("kelvane.ini")), QSettings::IniFormat};
    std::unique_ptr<TForm1> form;

    Window(const QDate& start, const QDate& end, int days) {
        // Taken once, so that both offsets below count from the same day. The filter is stored as
        // days back from today, in text: were today 10 November 2006, a start of 1 November would
        // be "9" and an end of 5 November "5". A date still to come gives a negative number.
        const QDate today = QDate::currentDate();
        store.setValue(QStringLiteral("Filter/Start"), QString::number(start.daysTo(today)));
        store.setValue(QStringLiteral("Filter/End"), QString::number(end.daysTo(today)));
        store.setValue(QStringLiteral("Filter/Days"), QString::number(days));
        // Made after the settings are filled, so that the form finds the test's filter whenever it
        // reads them.
        form = std::make_unique<TForm1>(store);
    }

    // False when the window does not come up within Qt Test's own time limit; the tests wrap the
    // call in QVERIFY. The events posted by showing are worked off before it returns. Tests that
    // only look at the controls of a dialog leave the call out.
    bool Show() {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return false;
        QCoreApplication::processEvents();
        return true;
    }

    // Only builds a path in the temporary folder and creates nothing, so a test can check
    // afterwards that no file was written. The folder goes with the Window.
    QString File(const char* name) const { return dir.filePath(QLatin1String(name)); }
    ConnectionChart* Chart() const { return ChartOf(*form); }
};

// What a message box showed when it was answered.
struct SeenBox {
    // Copies, taken by ModalPilot::Dispatch while the box is open, since the box itself may be
    // gone when the test reads them.
    QString name;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the modal dialogs the window opens. Each showing of a dialog is handed, once it is the
// active modal window, to the answer registered for its object name. A dialog without an answer is
// rejected and noted; past the deadline every dialog still open is rejected and noted, so that a
// test fails instead of hanging.
class ModalPilot : public QObject {
public:
    using Answer = std::function<void(QDialog*)>;

    // The deadline counts from the making of the pilot and not from each dialog, so the 30 seconds
    // cover all that the test does while the pilot lives.
    explicit ModalPilot(qint64 deadlineMs = 30000) : deadlineMs_(deadlineMs) {
        // Installed on the application, so that dialogs are seen wherever the window creates them.
        // The application object must therefore exist before a pilot does.
        qApp->installEventFilter(this);
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        // The timer fires while an event loop runs, and the loop of a modal dialog counts. That is
        // how the pilot gets to work while the test itself is held up inside the call that opened
        // the dialog.
        poll_.start(20);
        clock_.start();
    }
    // The filter is taken off before the members go, because eventFilter() writes to pending_.
    ~ModalPilot() override { qApp->removeEventFilter(this); }

    // An answer stays registered and serves each later showing of the same name as well; a second
    // call for a name replaces the first. optionsSurviveClosing uses one answer for two showings.
    void On(const QString& name, Answer answer) { answers_[name] = std::move(answer); }

    QStringList shown;       // object names of the dialogs shown, in order
    QStringList unexpected;  // dialogs nobody expected, or left open past the deadline
    QList<SeenBox> boxes;    // the message boxes among them

protected:
    // Only queues the dialog. At its Show event it need not be the active modal window yet, so
    // Poll() hands it over later. The result is false in every case, so the events still reach
    // their receivers. A dialog shown again is queued again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            // The load's progress window comes and goes by itself.
            if (dialog && dialog->isWindow() && !qobject_cast<QProgressDialog*>(dialog))
                pending_.append(dialog);
        }
        return false;
    }

private:
    // One tick of the timer. Before the deadline it hands over at most one dialog; after it, it
    // closes whatever dialog is still open and looks at no answers any more.
    void Poll() {
        if (clock_.elapsed() > deadlineMs_) {
            // This branch runs again on each tick, so a dialog that comes up after another was
            // closed is rejected too. A progress window still visible by now is also closed and
            // noted, though eventFilter() leaves it out of the queue.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(window);
                if (!dialog || !dialog->isVisible()) continue;
                unexpected << dialog->objectName() + QStringLiteral(" (left open)");
                dialog->reject();
            }
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        for (qsizetype i = 0; i < pending_.size(); ++i) {
            // A QPointer, because a dialog may have been deleted since it was queued; it then
            // reads as null and the entry is dropped. The same goes for a dialog that was closed
            // by other means, which so does not appear in "shown".
            QPointer<QDialog> dialog = pending_.at(i);
            if (!dialog || !dialog->isVisible()) {
                // Stepping back makes up for the loop's ++i, so the entry that moves into the gap
                // is not skipped: removing entry 0 sets i to -1 and the loop goes on at 0. The
                // index has to be signed for this.
                pending_.removeAt(i--);
                continue;
            }
            // A dialog that is not the active modal one stays queued, and a later tick looks at it
            // again.
            if (dialog != modal) continue;
            // Taken out before it is handed over, so that one showing gets one answer. The loop
            // ends afterwards, since rejecting a dialog can change both the queue and the active
            // modal window read above.
            pending_.removeAt(i);
            Dispatch(dialog);
            return;
        }
    }

    void Dispatch(QDialog* dialog) {
        const QString name = dialog->objectName();
        // Noted before the answer is looked up, so "shown" also holds the dialogs that nobody
        // expected.
        shown << name;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) boxes << SeenBox{name, box->text(), box->icon()};
        const auto answer = answers_.find(name);
        if (answer == answers_.end()) {
            unexpected << name;
            dialog->reject();
            return;
        }
        // Run from a timer of its own, so that this poll goes on answering boxes the answer opens.
        Answer run = answer->second;
        // The dialog is the timer's context: should it be destroyed first, the call is dropped and
        // the pointer in the lambda is not used. The answer is a copy, so replacing the registered
        // one meanwhile does no harm.
        QTimer::singleShot(0, dialog, [run, dialog] { run(dialog); });
    }

    // In milliseconds, compared with the time clock_ has run since the constructor.
    qint64 deadlineMs_;
    QElapsedTimer clock_;
    QTimer poll_;
    // Dialogs shown but not yet handed to an answer, in the order of their Show events.
    QList<QPointer<QDialog>> pending_;
    // Keyed by the dialog's object name, which the window's dialogs must therefore carry.
    std::map<QString, Answer> answers_;
};

// Types a path into a file dialog as a user would, and accepts it.
ModalPilot::Answer ChooseFile(const QString& path) {
    // The path is captured by value, because the answer runs long after this function has
    // returned.
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        // Relies on the name that Qt's own file dialog gives its input field. If the dialog is of
        // another kind or has no such field, it is cancelled, so the test fails on its result
        // instead of waiting.
        auto* name = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            dialog->reject();
            return;
        }
        name->setText(path);
        dialog->accept();
    };
}

// Registering this is not the same as registering nothing. Both cancel the dialog, but without an
// answer the pilot also lists it as unexpected.
ModalPilot::Answer Reject() {
    return [](QDialog* dialog) { dialog->reject(); };
}

// Clicks the real button, as a user would. A dialog that is no message box, or has no Ok button,
// is rejected so that its loop still ends.
ModalPilot::Answer PressOk() {
    return [](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QAbstractButton* ok = box ? box->button(QMessageBox::Ok) : nullptr;
        if (ok) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            dialog->reject();
        }
    };
}

// The QVERIFY2 marks the test as failed but returns from this helper alone, so the test goes on
// after the call. The report tests read the pilot's records right after triggering, which counts
// on the command coming back once its dialogs are closed.
void Trigger(const TForm1& form, const char* actionName) {
    auto* action = form.findChild<QAction*>(QLatin1String(actionName));
    QVERIFY2(action, actionName);
    action->trigger();
}

// ---------------------------------------------------------------------------------------------
// Tree rows

// A row given as "Site" or "Site/unit number".
QModelIndex Row(const TForm1& form, const QString& path) {
    // "North/2" splits into the site "North" and the unit text "Unit 2" to look for beneath it.
    // The first match wins, and an invalid index means no match. Look the row up anew after a load
    // instead of keeping an index, since indexes do not outlive a rebuilt model.
    const QStringList parts = path.split(QLatin1Char('/'));
    const QAbstractItemModel* model = TreeOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex site = model->index(row, 0);
        if (site.data().toString() != parts.first()) continue;
        if (parts.size() == 1) return site;
        for (int child = 0; child < model->rowCount(site); ++child) {
            const QModelIndex unit = model->index(child, 0, site);
            if (unit.data().toString() == QStringLiteral("Unit ") + parts.at(1)) return unit;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Chart content

QString PointTime(double key) {
    // The way back from Key(): the seconds are read as UTC, so the wall-clock time comes out as it
    // went in. Rounding guards against a key that is a fraction below the whole second.
    return QDateTime::fromSecsSinceEpoch(qRound64(key), Qt::UTC).toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

// The connected and the failed attempts share the series name "Connection", so the fill of the
// marker tells them apart. Any other colour comes back as its hex name, which makes a failed
// comparison show what was drawn.
QString MarkerColour(const QCPGraph* graph) {
    const QColor fill = graph->scatterStyle().brush().color();
    if (fill == QColor(Qt::red)) return QStringLiteral("red");
    if (fill == QColor(Qt::white)) return QStringLiteral("white");
    return fill.name();
}

// Every point of the chart as "row <y> <series> [colour] <time>": the attempts first, then the
// alarm series in code order, each in key order.
QStringList ChartPoints(const ConnectionChart& chart) {
    QStringList points;
    const auto add = [&points](const QCPGraph* graph, const QString& label) {
        // The chart library keeps the points sorted by key, so the list is in time order even
        // where the log is not. A HighTemp point of value 4 reads "row 4 HighTemp 01/11/2006
        // 09:00".
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            points << QStringLiteral("row %1 %2 %3").arg(it->value).arg(label, PointTime(it->key));
        }
    };
    for (const QCPGraph* graph : {chart.ConnectionSeries(), chart.FailedSeries()}) {
        add(graph, graph->name() + QLatin1Char(' ') + MarkerColour(graph));
    }
    // Sixteen alarm codes, 0 to 15, drawn below row 0, which belongs to the attempts. The last of
    // them is expected on row 16.
    for (int code = 0; code < 16; ++code) add(chart.AlarmSeries(code), chart.AlarmSeries(code)->name());
    return points;
}

QStringList LegendTexts(const ConnectionChart& chart) {
    QStringList texts;
    for (int i = 0; i < chart.legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(chart.legend->item(i));
        // An entry that belongs to no series still takes a place in the list, so the comparison
        // notices it.
        texts << (item ? item->plottable()->name() : QStringLiteral("?"));
    }
    return texts;
}

// Moves the mouse over the chart to a time and a row value, as the user would, and returns the
// status bar's text; empty with a note when the place is not on the chart.
QString HoverAt(const TForm1& form, const QDateTime& when, double y, QString& note) {
    ConnectionChart* chart = ChartOf(form);
    // coordToPixel() works from the layout of the last replot, which is why the tests call
    // replot() before they hover.
    const QPoint target(qRound(chart->xAxis->coordToPixel(Key(when))), qRound(chart->yAxis->coordToPixel(y)));
    // Checked against the whole widget and not the plot area, because some rows aim outside the
    // axis range on purpose, such as y = -0.7 above row 0. The note tells such a miss from a
    // readout that is rightly empty, so callers check it before the text.
    if (!chart->rect().contains(target)) {
        note = QStringLiteral("(%1, %2) lies outside the chart").arg(target.x()).arg(target.y());
        return {};
    }
    // From somewhere else first, so that the last move is a real change of position.
    QPoint elsewhere = chart->rect().center();
    // When the centre is less than 4 pixels from the target, the first stop is moved 20 pixels
    // each way. Otherwise the second move might change too little to be noticed.
    if ((elsewhere - target).manhattanLength() < 4) elsewhere += QPoint(20, 20);
    QTest::mouseMove(chart, elsewhere);
    QTest::mouseMove(chart, target);
    return StatusTextOf(form);
}

// ---------------------------------------------------------------------------------------------
// Report dialogs

struct CheckBoxRow {
    // Object name of the dialog. Names such as cbDates occur in both dialogs, so a box is
    // identified by dialog and name together.
    const char* dialog;
    const char* name;
    const char* caption;
    // The state in a newly made window, before any click.
    bool ticked;
};

// The single source for what the dialogs should offer: checkBoxes takes its rows from here, and
// States() its initial states. A box added to a dialog needs a line here too, or dialogControls
// fails, as it compares the whole set.
const CheckBoxRow kBoxes[] = {
    {"FExport", "cbDates", "Filter Dates", true},
    {"FExport", "cbHeaders", "Column Headings", true},
    {"FExport", "cbSites", "Sites", true},
    {"FExport", "cbUnitLines", "Unit Lines", false},
    {"FExport", "cbKey", "Alarm/Trip Key", false},
    {"FExport", "cbConnStats", "Connection Stats", false},
    {"FExport", "cbSiteAlarms", "Site Alarms", false},
    {"FExport", "cbInactiveSites", "Inactive Sites", false},
    {"FExport2", "cbDates", "Filter Dates", true},
    {"FExport2", "cbHeaders", "Column Headings", true},
    {"FExport2", "cbSites", "Sites", true},
    {"FExport2", "cbConnStats", "Connection Stats", false},
    {"FExport2", "cbInactiveSites", "Inactive Sites", false},
};

using BoxStates = std::map<QString, bool>;

// The check boxes of a dialog in their initial states, with the named ones flipped.
BoxStates States(const QString& dialog, const QStringList& flipped = {}) {
    BoxStates states;
    for (const CheckBoxRow& box : kBoxes) {
        if (dialog == QLatin1String(box.dialog)) states[QLatin1String(box.name)] = box.ticked;
    }
    // Flips against the initial state, so "cbSites" becomes clear and "cbKey" ticked. A name the
    // dialog does not have is added as ticked, and SetOptions() then reports that there is no such
    // box.
    for (const QString& name : flipped) states[name] = !states[name];
    return states;
}

// Any kind other than "FExport" is taken to mean the connection report; CommandOf() decides the
// same way, so the two stay in step.
ExportDialog* DialogOf(const TForm1& form, const QString& kind) {
    if (kind == QLatin1String("FExport")) return Find<kelvane::TFExport>(form, "FExport");
    return Find<kelvane::TFExport2>(form, "FExport2");
}

// The names of the menu actions do not follow those of the dialogs, hence the mapping.
const char* CommandOf(const QString& kind) {
    return kind == QLatin1String("FExport") ? "dxExport" : "FileExport2";
}

// The report the core builds for the window's site list with these options, today.
ReportLines ExpectedLines(const TForm1& form, const QString& kind, const BoxStates& states, bool tab) {
    // Builds the report straight from the core, past the dialog, for the tests to compare with. A
    // log must have been loaded before, as the site list is dereferenced.
    kelvane::SiteReportOptions options;
    const auto ticked = [&states](const char* name) {
        // A box the dialog does not have counts as clear. So unit lines, site alarms and key stay
        // off for the connection report, whose states do not contain them.
        const auto it = states.find(QLatin1String(name));
        return it != states.end() && it->second;
    };
    options.filterDates = ticked("cbDates");
    options.columnHeadings = ticked("cbHeaders");
    options.sites = ticked("cbSites");
    options.connStats = ticked("cbConnStats");
    options.inactiveSites = ticked("cbInactiveSites");
    options.unitLines = ticked("cbUnitLines");
    options.siteAlarms = ticked("cbSiteAlarms");
    options.key = ticked("cbKey");
    options.separator = tab ? kelvane::FieldSeparator::Tab : kelvane::FieldSeparator::Comma;
    if (kind == QLatin1String("FExport")) {
        return kelvane::SiteReport(*form.SiteList(), options, kelvane::LocaleFromQLocale(QLocale::system()),
                                   kelvane::Today())
            .Build();
    }
    return kelvane::ConnReport(*form.SiteList(), options, kelvane::LocaleFromQLocale(QLocale::system()),
                               kelvane::Today())
        .Build();
}

// The report area's text for the lines: one text line per report line.
QString MemoText(const ReportLines& lines) {
    // No line break follows the last line, and a report without lines gives an empty text, as an
    // empty report area does.
    QStringList texts;
    for (const std::string& line : lines) texts << kelvane::ShowText(line);
    return texts.join(QLatin1Char('\n'));
}

QByteArray FileBytes(const ReportLines& lines) {
    // The length is passed along, so the comparison covers every byte, line ends included.
    const std::string bytes = kelvane::ReportFileBytes(lines);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray ReadFile(const QString& path) {
    // A file that cannot be opened gives the same empty result as an empty file. Where that
    // matters the caller checks QFile::exists() first.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Clicks a check box or radio button on its label, as the user would.
void ClickOption(QAbstractButton* button) {
    // The middle of the widget may lie right of the label when the layout stretches it, and a
    // check box ignores clicks outside its click area. So the style is asked for that area and its
    // centre is clicked.
    QStyleOptionButton option;
    option.initFrom(button);
    // initFrom() fills in the geometry and state but not the label, which the style needs to
    // measure the area.
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect area = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, area.center());
}

// Sets the dialog's check boxes and separator by clicking them; a text saying what failed, or empty.
QString SetOptions(ExportDialog* dialog, const BoxStates& states, bool tab) {
    for (const auto& [name, ticked] : states) {
        auto* box = dialog->findChild<QCheckBox*>(name);
        if (!box) return QStringLiteral("no check box ") + name;
        // A click toggles, so a box that already stands right is left alone. The state is read
        // once more afterwards, because a click that missed would otherwise go unnoticed.
        if (box->isChecked() != ticked) ClickOption(box);
        if (box->isChecked() != ticked) return QStringLiteral("clicking did not change ") + name;
    }
    // Clicked even when already chosen, since clicking a checked radio button leaves it checked.
    ClickOption(tab ? dialog->rgSepTab : dialog->rgSepComma);
    if (dialog->rgSepTab->isChecked() != tab) return QStringLiteral("clicking did not choose the separator");
    return {};
}

// The dialog's check box states and separator as they stand.
BoxStates CurrentStates(const ExportDialog* dialog) {
    BoxStates states;
    // Takes every check box in the dialog, however deep, so one that kBoxes does not list shows up
    // in the comparison as well.
    for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
        states[box->objectName()] = box->isChecked();
    return states;
}

// Turns the states into texts so that a failed QCOMPARE names the box that differs. The map is
// sorted by name, so two lists of the same boxes line up.
QStringList Describe(const BoxStates& states) {
    QStringList texts;
    for (const auto& [name, ticked] : states)
        texts << name + (ticked ? QStringLiteral(" ticked") : QStringLiteral(" clear"));
    return texts;
}

bool WholeTextSelected(const QPlainTextEdit* memo) {
    // The character count includes the paragraph end that closes every document, hence the minus
    // one: "ab" counts 3 and its selection ends at 2. An empty text has no selection and gives
    // false, so callers skip the check for an empty report.
    const QTextCursor cursor = memo->textCursor();
    return cursor.hasSelection() && cursor.selectionStart() == 0 &&
           cursor.selectionEnd() == memo->document()->characterCount() - 1;
}

// What an answer saw while the report dialog was open.
struct DialogVisit {
    // The answers only record, and the test checks once the dialog is closed: a QVERIFY inside an
    // answer would return from the answer and leave the dialog open.
    int visits = 0;
    QString setupError;
    QString memoAtShow;
    BoxStates statesAtShow;
    bool tabAtShow = false;
    QString memoAfterExport;
    bool selectedAfterExport = false;
    bool openAfterExport = false;
    QString clipboardAfterExport;
};

}  // namespace

// Qt Test calls each private slot as a test, and the slot of the same name ending in _data first,
// to fill its rows. Every test makes a Window with settings of its own, so none depends on
// another. The clipboard is shared, and the tests that read it put a known text there first.
class ChartDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The chart
    void chartPoints_data();
    void chartPoints();
    void axisRange_data();
    void axisRange();
    void startAfterEndReported_data();
    void startAfterEndReported();
    void startDayAfterEndIsNoError();
    void refreshLeavesChartUntilFocusChanges();
    void dragPansSideways();
    void loadKeepsOrClearsChart_data();
    void loadKeepsOrClearsChart();
    void hoverReadout_data();
    void hoverReadout();
    void printOnePage_data();
    void printOnePage();

    // The report dialogs
    void checkBoxes_data();
    void checkBoxes();
    void dialogControls_data();
    void dialogControls();
    void exportMatchesBuilder_data();
    void exportMatchesBuilder();
    void optionsSurviveClosing_data();
    void optionsSurviveClosing();
    void saveFailureReported_data();
    void saveFailureReported();
    void showWithoutSiteList_data();
    void showWithoutSiteList();
    void commandWithoutDialog_data();
    void commandWithoutDialog();
};

// ---------------------------------------------------------------------------------------------
// The chart

void ChartDialogsTest::chartPoints_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("status");
    // In the order of ChartPoints(): connected attempts, failed attempts, then alarms by code. The
    // date filter narrows the axis and not the points, so those of 25 October are expected
    // although the period starts on 1 November.
    QTest::addColumn<QStringList>("points");

    // North's attempts stand in the log out of time order; 4 November has no online line, so it
    // failed without a link error; 5 November had a link error that does not spoil a connection;
    // unit 3's trip is never plotted.
    QTest::newRow("site")
        << "North"
        << "North"
        << QStringList{
               "row 0 Connection red 25/10/2006 09:00",   "row 0 Connection red 01/11/2006 09:00",
               "row 0 Connection red 05/11/2006 09:00",   "row 0 Connection white 02/11/2006 09:00",
               "row 0 Connection white 03/11/2006 09:00", "row 0 Connection white 04/11/2006 09:00",
               "row 1 Sensor 01/11/2006 09:00",           "row 2 Variance 25/10/2006 09:00",
               "row 4 HighTemp 01/11/2006 09:00",         "row 9 Mains 05/11/2006 09:00",
           };
    // A unit row is given as site and number, but the status bar shows the number alone. Units
    // have no attempts, so nothing stands on row 0. One event with two codes makes two points of
    // the same time on different rows.
    QTest::newRow("unit with two codes in one event")
        << "North/2"
        << "2" << QStringList{"row 1 Sensor 01/11/2006 09:00", "row 4 HighTemp 01/11/2006 09:00"};
    QTest::newRow("unit with events inside and before the period")
        << "North/3"
        << "3" << QStringList{"row 2 Variance 25/10/2006 09:00", "row 9 Mains 05/11/2006 09:00"};
    QTest::newRow("site with the last alarm code")
        << "South"
        << "South" << QStringList{"row 0 Connection red 02/11/2006 12:00", "row 16 Reset 02/11/2006 12:00"};
}

void ChartDialogsTest::chartPoints() {
    QFETCH(QString, row);
    QFETCH(QString, status);
    QFETCH(QStringList, points);

    ModalPilot pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);

    // Another row first: every change replaces the chart's content.
    const QString other =
        row.startsWith(QLatin1String("South")) ? QStringLiteral("North") : QStringLiteral("South");
    // With the other site's points on the chart first, any that were left behind would show up in
    // the comparison below.
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, other));
    const QModelIndex index = Row(*window.form, row);
    QVERIFY(index.isValid());
    TreeOf(*window.form)->setCurrentIndex(index);

    QCOMPARE(ChartPoints(*window.Chart()), points);
    QCOMPARE(StatusTextOf(*window.form), status);
    const bool unitRow = row.contains(QLatin1Char('/'));
    QCOMPARE(TreeOf(*window.form)->currentIndex(), index);
    // The model hands out a unit pointer for unit rows and a null one for site rows; only null or
    // not matters here.
    QCOMPARE(index.data(kelvane::SiteTreeModel::UnitRole).value<void*>() != nullptr, unitRow);
    // The legend is the same for every row: 17 entries, one for the attempts and one for each
    // alarm code, also for series without a point.
    QCOMPARE(LegendTexts(*window.Chart()),
             (QStringList{"Connection", "Sensor", "Variance", "LowTemp", "HighTemp", "NoSens", "Trip", "Feed",
                          "Water", "Mains", "Output", "Override", "System", "Timeout", "Battery", "Network",
                          "Reset"}));
    // An unregistered dialog is rejected while the test runs and would otherwise pass unnoticed.
    // This line makes it a failure and names it.
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartDialogsTest::axisRange_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("row");

    QTest::newRow("site") << kStart << kEnd << 0 << "North";
    QTest::newRow("unit") << kStart << kEnd << 0 << "North/3";
    // A day count of 2 is set in the filter, yet the axis must still run from Start to the day
    // after End.
    QTest::newRow("days do not narrow the axis") << kStart << kEnd << 2 << "South";
    QTest::newRow("one day") << QDate(2006, 11, 3) << QDate(2006, 11, 3) << 0 << "North";
    // No point of the log falls into this period, which shows that the axis follows the filter and
    // not the data.
    QTest::newRow("period after every point") << QDate(2007, 2, 1) << QDate(2007, 3, 31) << 0 << "North";
}

void ChartDialogsTest::axisRange() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, days);
    QFETCH(QString, row);

    ModalPilot pilot;
    Window window(start, end, days);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, row));

    // From the Start date to the day after the End date.
    const QCPRange time = window.Chart()->xAxis->range();
    QCOMPARE(time.lower, Key(start));
    // End is included whole. For the single day of 3 November the axis runs from the start of the
    // 3rd to the start of the 4th, so it is a day wide and not empty.
    QCOMPARE(time.upper, Key(end.addDays(1)));
    // Rows 0 to 17, row 0 at the top.
    QCOMPARE(window.Chart()->yAxis->range().lower, 0.0);
    // One row more than the last alarm row, 16.
    QCOMPARE(window.Chart()->yAxis->range().upper, 17.0);
    QVERIFY(window.Chart()->yAxis->rangeReversed());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartDialogsTest::startAfterEndReported_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("pointCount");

    // All points of North: six attempts and four alarms. Unit 2 has the two alarms of its single
    // event.
    QTest::newRow("site") << "North"
                          << "North" << 10;
    QTest::newRow("unit") << "North/2"
                          << "2" << 2;
}

void ChartDialogsTest::startAfterEndReported() {
    QFETCH(QString, row);
    QFETCH(QString, status);
    QFETCH(int, pointCount);

    ModalPilot pilot;
    // Registered before the click, since the box opens and is answered while the click is still
    // being handled.
    pilot.On(QStringLiteral("ErrorDisplay"), PressOk());
    // Start 10 November, End 4 November: the period runs backwards from 10 to 5 November.
    Window window(QDate(2006, 11, 10), QDate(2006, 11, 4), 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);

    // Focused by the user's click, so that the error takes the application's way to the display.
    QTreeView* tree = TreeOf(*window.form);
    const QModelIndex index = Row(*window.form, row);
    QVERIFY(index.isValid());
    tree->scrollTo(index);  // opens the site of a unit row
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());

    QCOMPARE(tree->currentIndex(), index);
    // Exactly one box: a single change of row must not report the error twice.
    QCOMPARE(static_cast<int>(pilot.boxes.size()), 1);
    QCOMPARE(pilot.boxes.first().name, QStringLiteral("ErrorDisplay"));
    QCOMPARE(pilot.boxes.first().text, QStringLiteral("Axis Minimum Value must be <= Maximum"));
    QCOMPARE(pilot.boxes.first().icon, QMessageBox::Critical);
    // The error concerns the axis alone; the points and the status text are expected to be those
    // of the new row.
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), pointCount);
    QCOMPARE(StatusTextOf(*window.form), status);
    const QCPRange time = window.Chart()->xAxis->range();
    // The upper end is that of the new period, End plus one day, so 5 November. The lower end is
    // not the refused 10 November but the axis value of 0, that is 30 December 1899.
    QCOMPARE(time.lower, ConnectionChart::ToAxis(0));
    QCOMPARE(time.upper, Key(QDate(2006, 11, 5)));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartDialogsTest::startDayAfterEndIsNoError() {
    // Start 6 November, End 5 November: the period starts and ends at the start of 6 November.
    ModalPilot pilot;  // no answer for the error display: a box would fail the test
    // End plus one day is 6 November, the same moment as Start. The minimum then equals the
    // maximum, which the rule "must be <= Maximum" still allows.
    Window window(QDate(2006, 11, 6), kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    try {
        // The row is set by a direct call and not by a click, so an exception from the chart would
        // come out here. Catching it turns it into a failure that shows its text.
        TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }

    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), 10);
    // The axis stands at that moment, not at 30 December 1899.
    const double moment = Key(QDate(2006, 11, 6));
    const QCPRange time = window.Chart()->xAxis->range();
    // The width is left open, as a period without length cannot be drawn as such. Any range that
    // holds the moment and is no wider than a day will do.
    QVERIFY2(
        time.lower <= moment && moment <= time.upper && time.upper - time.lower <= 86400.0,
        qPrintable(QStringLiteral("axis from %1 to %2").arg(PointTime(time.lower), PointTime(time.upper))));
}

void ChartDialogsTest::refreshLeavesChartUntilFocusChanges() {
    ModalPilot pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    const QStringList points = ChartPoints(*window.Chart());

    // Changes both ends of the filter, so that an axis that followed the refresh too early would
    // be seen at either end.
    window.form->findChild<QDateEdit*>(QStringLiteral("dxFilterStart"))->setDate(QDate(2006, 10, 20));
    window.form->findChild<QDateEdit*>(QStringLiteral("dxFilterEnd"))->setDate(QDate(2006, 10, 31));
    Trigger(*window.form, "dxRefresh");
    QCOMPARE(ChartPoints(*window.Chart()), points);
    QCOMPARE(window.Chart()->xAxis->range().lower, Key(kStart));
    QCOMPARE(window.Chart()->xAxis->range().upper, Key(kEnd.addDays(1)));

    // Setting a row that is already current signals no change, so this step counts on Refresh not
    // leaving North as the current row. Afterwards the axis runs from 20 October to 1 November,
    // the day after the new End, with the same points as before.
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    QCOMPARE(ChartPoints(*window.Chart()), points);
    QCOMPARE(window.Chart()->xAxis->range().lower, Key(QDate(2006, 10, 20)));
    QCOMPARE(window.Chart()->xAxis->range().upper, Key(QDate(2006, 11, 1)));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartDialogsTest::dragPansSideways() {
    ModalPilot pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    ConnectionChart* chart = window.Chart();
    // Lays the chart out first, so that the pixel positions below are right.
    chart->replot();

    // Dragged one day to the right and a few rows down.
    const QPoint from(qRound(chart->xAxis->coordToPixel(Key(At(2, 11, 12)))),
                      qRound(chart->yAxis->coordToPixel(8)));
    const QPoint to(qRound(chart->xAxis->coordToPixel(Key(At(3, 11, 12)))),
                    qRound(chart->yAxis->coordToPixel(11)));
    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    // A stop halfway, so that the chart sees a drag in progress and not just a press and a
    // release.
    QTest::mouseMove(chart, (from + to) / 2);
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);

    const QCPRange time = chart->xAxis->range();
    // Seconds per pixel, taken from the distance really dragged. Both ends were rounded to whole
    // pixels, so the edge may be off by about one pixel. If a day is 100 pixels wide, a pixel is
    // 864 seconds and the check allows 1728.
    const double pixelSeconds = 86400.0 / (to.x() - from.x());  // one pixel of rounding either way
    QVERIFY2(qAbs(time.lower - Key(QDate(2006, 10, 31))) <= 2 * pixelSeconds,
             qPrintable(PointTime(time.lower)));
    // Panning moves the range without stretching it, so it must still be five days wide.
    QVERIFY2(qAbs(time.size() - 5 * 86400.0) <= 1.0, qPrintable(QString::number(time.size())));
    // The drag also went down three rows, from 8 to 11, and the rows must not have moved with it.
    QCOMPARE(chart->yAxis->range().lower, 0.0);
    QCOMPARE(chart->yAxis->range().upper, 17.0);

    // The readout follows the moved axis.
    chart->replot();
    QString note;
    // 31 October lies left of the original axis, so it can be pointed at only after the drag. The
    // place 3.6 is nearest to row 4, the high temperature.
    const QString text = HoverAt(*window.form, At(31, 10, 12), 3.6, note);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    QCOMPARE(text, ShortDate(QDate(2006, 10, 31)) + QStringLiteral("  HIGH TEMPERATURE"));
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartDialogsTest::loadKeepsOrClearsChart_data() {
    QTest::addColumn<bool>("merge");
    QTest::addColumn<int>("pointCount");
    QTest::addColumn<QString>("readoutAtMarker");  // after the date, over North's attempt of 1 November

    // Replacing the list takes the focused site away with it: the chart is empty, and the readout
    // at the old marker's place gives the date alone.
    QTest::newRow("open replaces the list") << false << 0 << "";
    QTest::newRow("add keeps the focused site") << true << 10 << " Connection";
}

void ChartDialogsTest::loadKeepsOrClearsChart() {
    QFETCH(bool, merge);
    QFETCH(int, pointCount);
    QFETCH(QString, readoutAtMarker);

    ModalPilot pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, QStringLiteral("North")));
    // Makes sure that there was something to clear or keep before the second load.
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), 10);

    window.form->LoadLog(Fixture("chart_other.log"), merge);
    QCOMPARE(static_cast<int>(ChartPoints(*window.Chart()).size()), pointCount);

    // The readout must not reach into a site of a list that is gone.
    window.Chart()->replot();
    QString note;
    // Points at the place of North's attempt of 1 November, 09:00, whether or not it is still
    // drawn; 0.2 belongs to row 0.
    const QString text = HoverAt(*window.form, At(1, 11, 9), 0.2, note);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    QCOMPARE(text, ShortDate(QDate(2006, 11, 1)) + readoutAtMarker);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartDialogsTest::hoverReadout_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("suffix");  // after the date

    // The expected texts fit the nearest row: 3.6 is row 4, 0.6 is row 1 and 16.4 is row 16, while
    // 16.6 and -0.7 fall outside the rows. Alarm texts stand two blanks after the date, those of
    // an attempt one.
    QTest::newRow("alarm row 4") << "North" << At(2, 11, 18) << 3.6 << "  HIGH TEMPERATURE";
    QTest::newRow("alarm row 1 just below row 0") << "North" << At(3, 11, 15) << 0.6 << "  SENSOR FAILURE";
    QTest::newRow("last alarm row") << "North" << At(4, 11, 12) << 16.4 << "  SYSTEM RESET";
    QTest::newRow("alarm row on a unit") << "North/3" << At(1, 11, 9) << 9.0 << "  MAINS FAILURE";
    QTest::newRow("attempt with status 0") << "North" << At(1, 11, 9) << 0.2 << " Connection";
    QTest::newRow("failed attempt with status 0") << "North" << At(4, 11, 9) << 0.2 << " Connection";
    // Several link errors are joined by commas, and a text that contains a blank is put in quotes.
    // A single word such as Connection or Unknown stands without them.
    QTest::newRow("link errors 3 and 7")
        << "North" << At(2, 11, 9) << 0.2 << " \"No connection\",\"Link user abort\"";
    QTest::newRow("link error 0 alone") << "North" << At(3, 11, 9) << 0.2 << " Unknown";
    QTest::newRow("link error that still connected, a text with a blank")
        << "North" << At(5, 11, 9) << 0.2 << " \"Log transmission\"";
    // 21:00 on 2 November is twelve hours from the attempts on either side, both at 09:00, so no
    // marker is near.
    QTest::newRow("row 0 away from markers") << "North" << At(2, 11, 21) << 0.2 << "";
    QTest::newRow("above row 0") << "North" << At(1, 11, 9) << -0.7 << "";
    QTest::newRow("below row 16") << "North" << At(1, 11, 9) << 16.6 << "";
    // An attempt belongs to the site, so with a unit focused the same place gives the date alone,
    // though the site has a marker there.
    QTest::newRow("unit row focused, over a site marker") << "North/2" << At(1, 11, 9) << 0.2 << "";
}

void ChartDialogsTest::hoverReadout() {
    QFETCH(QString, row);
    QFETCH(QDateTime, when);
    QFETCH(double, y);
    QFETCH(QString, suffix);

    ModalPilot pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    TreeOf(*window.form)->setCurrentIndex(Row(*window.form, row));
    window.Chart()->replot();

    QString note;
    const QString text = HoverAt(*window.form, when, y, note);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    // The date is part of the text for every place tried, also above and below the rows.
    QCOMPARE(text, ShortDate(when.date()) + suffix);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

void ChartDialogsTest::printOnePage_data() {
    QTest::addColumn<QString>("row");  // empty: nothing focused
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("site on A4") << "North" << int(QPageSize::A4) << false;
    QTest::newRow("unit on Letter, landscape") << "North/3" << int(QPageSize::Letter) << true;
    // A chart without points still prints its one page.
    QTest::newRow("empty chart") << "" << int(QPageSize::A4) << false;
}

void ChartDialogsTest::printOnePage() {
    QFETCH(QString, row);
    QFETCH(int, pageSize);
    QFETCH(bool, landscape);

    ModalPilot pilot;
    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_site.log"), false);
    if (!row.isEmpty()) TreeOf(*window.form)->setCurrentIndex(Row(*window.form, row));

    const QString path = window.File("chart.pdf");
    {
        // The printer lives in a block of its own, so that it is finished with the file before the
        // file is read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(pageSize)));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        Find<kelvane::ChartPrinter>(*window.form, "ChartPrinter")->Print(printer);
    }

    const QByteArray pdf = ReadFile(path);
    QVERIFY2(pdf.startsWith("%PDF"), "not a PDF file");
    const QString text = QString::fromLatin1(pdf);
    // Counts the page objects in the file. The lookahead leaves out "/Type /Pages", the node that
    // holds the pages together, which would otherwise add to the count.
    QCOMPARE(static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![A-Za-z])")))),
             1);
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
}

// ---------------------------------------------------------------------------------------------
// The report dialogs

void ChartDialogsTest::checkBoxes_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ticked");

    for (const CheckBoxRow& box : kBoxes) {
        QTest::addRow("%s %s", box.dialog, box.name)
            << QString::fromLatin1(box.dialog) << QString::fromLatin1(box.name)
            << QString::fromLatin1(box.caption) << box.ticked;
    }
}

void ChartDialogsTest::checkBoxes() {
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, ticked);

    Window window(kStart, kEnd, 0);
    // Both dialogs are children of the main window and exist as soon as it does, so the boxes can
    // be looked at without showing anything.
    auto* form = window.form->findChild<ExportDialog*>(dialog);
    QVERIFY(form);
    auto* box = form->findChild<QCheckBox*>(name);
    QVERIFY(box);
    QCOMPARE(box->text(), caption);
    QCOMPARE(box->isChecked(), ticked);
    QVERIFY(box->isEnabled());
}

void ChartDialogsTest::dialogControls_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");

    QTest::newRow("site report") << "FExport"
                                 << "Export";
    QTest::newRow("connection report") << "FExport2"
                                       << "Export2";
}

void ChartDialogsTest::dialogControls() {
    QFETCH(QString, dialog);
    QFETCH(QString, caption);

    Window window(kStart, kEnd, 0);
    ExportDialog* form = DialogOf(*window.form, dialog);
    QCOMPARE(form->objectName(), dialog);
    QCOMPARE(form->windowTitle(), caption);
    QVERIFY(!form->isVisible());

    // Exactly the check boxes of its report.
    QCOMPARE(Describe(CurrentStates(form)), Describe(States(dialog)));

    auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(!memo->isReadOnly());

    auto* separator = form->findChild<QGroupBox*>(QStringLiteral("rgSep"));
    QVERIFY(separator);
    QCOMPARE(separator->title(), QStringLiteral("Field Separator"));
    QStringList items;
    // Children are found in the order they were added, so this also checks that Comma comes before
    // Tab.
    for (const QRadioButton* item : separator->findChildren<QRadioButton*>()) items << item->text();
    QCOMPARE(items, (QStringList{"Comma", "Tab"}));
    QVERIFY(form->rgSepComma->isChecked());
    QVERIFY(!form->rgSepTab->isChecked());

    auto* exportButton = form->findChild<QPushButton*>(QStringLiteral("buttExport"));
    auto* doneButton = form->findChild<QPushButton*>(QStringLiteral("buttDone"));
    QVERIFY(exportButton && doneButton);
    QCOMPARE(exportButton->text(), QStringLiteral("Export"));
    QCOMPARE(doneButton->text(), QStringLiteral("Done"));
    // Enter presses the default button, which the Enter rows of exportMatchesBuilder rely on.
    QVERIFY(exportButton->isDefault());
    QVERIFY(!doneButton->isDefault());
}

void ChartDialogsTest::exportMatchesBuilder_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("flipped");  // check boxes changed from their initial states
    QTest::addColumn<bool>("tab");
    QTest::addColumn<bool>("enter");  // Export by the Enter key instead of the button

    QTest::newRow("site report, defaults") << "FExport" << QStringList{} << false << false;
    QTest::newRow("site report, defaults, Enter") << "FExport" << QStringList{} << false << true;
    QTest::newRow("site report, tab") << "FExport" << QStringList{} << true << false;
    // One option at a time against the defaults, so that a box wired to the wrong option shows up
    // under its own name.
    for (const char* name : {"cbDates", "cbHeaders", "cbSites", "cbUnitLines", "cbKey", "cbConnStats",
                             "cbSiteAlarms", "cbInactiveSites"}) {
        QTest::addRow("site report, %s flipped", name)
            << "FExport" << QStringList{QLatin1String(name)} << false << false;
    }
    QTest::newRow("site report, everything added, tab")
        << "FExport" << QStringList{"cbUnitLines", "cbKey", "cbConnStats", "cbSiteAlarms", "cbInactiveSites"}
        << true << false;
    QTest::newRow("site report, site alarms and stats")
        << "FExport" << QStringList{"cbSiteAlarms", "cbConnStats", "cbInactiveSites"} << false << false;
    // Flipping the three boxes that start ticked leaves all of them clear.
    QTest::newRow("site report, nothing ticked")
        << "FExport" << QStringList{"cbDates", "cbHeaders", "cbSites"} << false << false;

    QTest::newRow("connection report, defaults") << "FExport2" << QStringList{} << false << false;
    QTest::newRow("connection report, tab, Enter") << "FExport2" << QStringList{} << true << true;
    for (const char* name : {"cbDates", "cbHeaders", "cbSites", "cbConnStats", "cbInactiveSites"}) {
        QTest::addRow("connection report, %s flipped", name)
            << "FExport2" << QStringList{QLatin1String(name)} << false << false;
    }
    QTest::newRow("connection report, everything added, tab")
        << "FExport2" << QStringList{"cbConnStats", "cbInactiveSites"} << true << false;
    QTest::newRow("connection report, nothing ticked")
        << "FExport2" << QStringList{"cbDates", "cbHeaders", "cbSites"} << false << false;
}

void ChartDialogsTest::exportMatchesBuilder() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, flipped);
    QFETCH(bool, tab);
    QFETCH(bool, enter);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_report.log"), false);
    const QString path = window.File("report.csv");
    const BoxStates states = States(dialog, flipped);

    ModalPilot pilot;
    pilot.On(QStringLiteral("SaveDialog1"), ChooseFile(path));
    DialogVisit visit;
    // "visit" and "states" are captured by reference, which is fine because both outlive the
    // Trigger() call in which the answer runs.
    pilot.On(dialog, [&visit, &states, tab, enter](QDialog* shown) {
        auto* form = static_cast<ExportDialog*>(shown);
        ++visit.visits;
        visit.setupError = SetOptions(form, states, tab);
        if (enter) {
            // From a check box, as after ticking one.
            QCheckBox* box = form->cbSites;
            box->setFocus();
            // The key goes to the check box, which has no use for Return, and so reaches the
            // default button.
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QTest::mouseClick(form->buttExport, Qt::LeftButton);
        }
        // Recorded before Done is clicked, since Done empties the report area.
        visit.memoAfterExport = form->Memo1->toPlainText();
        visit.selectedAfterExport = WholeTextSelected(form->Memo1);
        visit.openAfterExport = form->isVisible();
        visit.clipboardAfterExport = QApplication::clipboard()->text();
        QTest::mouseClick(form->buttDone, Qt::LeftButton);
    });
    // A known text, so that what an earlier row left on the clipboard cannot pass for this export.
    QApplication::clipboard()->setText(QStringLiteral("before the export"));
    Trigger(*window.form, CommandOf(dialog));

    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    // The file is asked for first and the report dialog follows. The list also rules out any
    // further dialog, such as an error box.
    QCOMPARE(pilot.shown, (QStringList{"SaveDialog1", dialog}));
    QCOMPARE(visit.visits, 1);
    QVERIFY2(visit.setupError.isEmpty(), qPrintable(visit.setupError));
    QCOMPARE(DialogOf(*window.form, dialog)->FileName(), path);

    const ReportLines lines = ExpectedLines(*window.form, dialog, states, tab);
    QCOMPARE(visit.memoAfterExport, MemoText(lines));
    QVERIFY(visit.openAfterExport);
    QVERIFY(QFile::exists(path));
    const QByteArray file = ReadFile(path);
    QCOMPARE(file, FileBytes(lines));
    // The clipboard must hold the same characters as the file, line ends included, with each byte
    // read as one character.
    QCOMPARE(visit.clipboardAfterExport, QString::fromLatin1(file));
    if (!lines.empty()) QVERIFY(visit.selectedAfterExport);

    // Done empties the report area and closes the dialog.
    QVERIFY(DialogOf(*window.form, dialog)->Memo1->toPlainText().isEmpty());
    QVERIFY(!DialogOf(*window.form, dialog)->isVisible());

    // Each option must show in this log, or the row would prove nothing.
    if (!flipped.isEmpty() || tab)
        QVERIFY(lines != ExpectedLines(*window.form, dialog, States(dialog), false));
}

void ChartDialogsTest::optionsSurviveClosing_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("closing");  // "Done", "Escape" or "frame"
    QTest::addColumn<bool>("memoEmptied");

    for (const char* dialog : {"FExport", "FExport2"}) {
        QTest::addRow("%s, Done", dialog) << QString::fromLatin1(dialog) << "Done" << true;
        QTest::addRow("%s, Escape", dialog) << QString::fromLatin1(dialog) << "Escape" << true;
        // Closing by the window frame leaves the text in the report area, unlike Done and Escape.
        // It must still be gone when the dialog is next shown, which the test checks separately.
        QTest::addRow("%s, window frame", dialog) << QString::fromLatin1(dialog) << "frame" << false;
    }
}

void ChartDialogsTest::optionsSurviveClosing() {
    QFETCH(QString, dialog);
    QFETCH(QString, closing);
    QFETCH(bool, memoEmptied);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_report.log"), false);
    const QString path = window.File("report.txt");
    ExportDialog* form = DialogOf(*window.form, dialog);

    // Every option but Sites away from its initial state.
    QStringList all;
    for (const auto& [name, ticked] : States(dialog)) {
        // Sites stays ticked so that the report still lists the sites. The first export has to put
        // text into the report area, or its being emptied would prove nothing.
        if (name != QLatin1String("cbSites")) all << name;
    }
    const BoxStates changed = States(dialog, all);

    ModalPilot pilot;
    DialogVisit first;
    DialogVisit second;
    pilot.On(dialog, [&](QDialog*) {
        // The same answer serves both showings and tells them apart by whether the first visit has
        // been counted.
        DialogVisit& visit = first.visits == 0 ? first : second;
        ++visit.visits;
        visit.memoAtShow = form->Memo1->toPlainText();
        visit.statesAtShow = CurrentStates(form);
        visit.tabAtShow = form->rgSepTab->isChecked();
        if (&visit == &second) {
            QTest::mouseClick(form->buttDone, Qt::LeftButton);
            return;
        }
        visit.setupError = SetOptions(form, changed, true);
        QTest::mouseClick(form->buttExport, Qt::LeftButton);
        visit.memoAfterExport = form->Memo1->toPlainText();
        if (closing == QLatin1String("Done")) {
            QTest::mouseClick(form->buttDone, Qt::LeftButton);
        } else if (closing == QLatin1String("Escape")) {
            QTest::keyClick(form->Memo1, Qt::Key_Escape);
        } else {
            form->close();
        }
    });

    // Calls the dialog directly, so no save dialog comes first. The checks that follow need the
    // call to return after the dialog has closed.
    form->ShowExport(path, window.form->SiteList());
    QVERIFY2(first.setupError.isEmpty(), qPrintable(first.setupError));
    QVERIFY(!first.memoAfterExport.isEmpty());
    QVERIFY2(!form->isVisible(), "the dialog stayed open");
    QCOMPARE(form->Memo1->toPlainText().isEmpty(), memoEmptied);

    form->ShowExport(path, window.form->SiteList());
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    QCOMPARE(second.visits, 1);
    QVERIFY(second.memoAtShow.isEmpty());
    QCOMPARE(Describe(second.statesAtShow), Describe(changed));
    QVERIFY(second.tabAtShow);
}

void ChartDialogsTest::saveFailureReported_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("path");     // empty: a file in a folder that does not exist
    QTest::addColumn<QString>("message");  // empty: "Cannot create file" and the path

    QTest::newRow("site report, missing folder") << "FExport"
                                                 << ""
                                                 << "";
    QTest::newRow("connection report, missing folder") << "FExport2"
                                                       << ""
                                                       << "";
    // On Linux this device can be opened, but every write to it fails as on a full disk. That
    // reaches the write error, where a folder that does not exist stops at creating the file.
    // Elsewhere the rows are left out.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        QTest::newRow("site report, device full") << "FExport"
                                                  << "/dev/full"
                                                  << "Stream write error";
        QTest::newRow("connection report, device full") << "FExport2"
                                                        << "/dev/full"
                                                        << "Stream write error";
    }
}

void ChartDialogsTest::saveFailureReported() {
    QFETCH(QString, dialog);
    QFETCH(QString, path);
    QFETCH(QString, message);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    window.form->LoadLog(Fixture("chart_report.log"), false);
    const bool missingFolder = path.isEmpty();
    // Nothing creates the folder "missing", so the file cannot be created. The path is settled
    // before the message, which contains it.
    if (missingFolder) path = window.File("missing/report.csv");
    if (message.isEmpty()) message = QStringLiteral("Cannot create file ") + path;

    ModalPilot pilot;
    pilot.On(QStringLiteral("SaveDialog1"), ChooseFile(path));
    pilot.On(QStringLiteral("ErrorDisplay"), PressOk());
    DialogVisit visit;
    pilot.On(dialog, [&visit](QDialog* shown) {
        auto* form = static_cast<ExportDialog*>(shown);
        ++visit.visits;
        QApplication::clipboard()->setText(QStringLiteral("before the export"));
        // The error box opens inside this click, while this answer is still running. The pilot can
        // still answer it because Dispatch() starts answers from a timer of their own.
        QTest::mouseClick(form->buttExport, Qt::LeftButton);
        visit.memoAfterExport = form->Memo1->toPlainText();
        visit.selectedAfterExport = form->Memo1->textCursor().hasSelection();
        visit.openAfterExport = form->isVisible();
        visit.clipboardAfterExport = QApplication::clipboard()->text();
        QTest::mouseClick(form->buttDone, Qt::LeftButton);
    });
    Trigger(*window.form, CommandOf(dialog));

    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    QCOMPARE(pilot.shown, (QStringList{"SaveDialog1", dialog, "ErrorDisplay"}));
    QCOMPARE(pilot.boxes.first().text, message);
    QCOMPARE(pilot.boxes.first().icon, QMessageBox::Critical);
    // The dialog stays open with the whole report in view, not selected; the clipboard keeps its text.
    QVERIFY(visit.openAfterExport);
    QCOMPARE(visit.memoAfterExport, MemoText(ExpectedLines(*window.form, dialog, States(dialog), false)));
    QVERIFY(!visit.selectedAfterExport);
    QCOMPARE(visit.clipboardAfterExport, QStringLiteral("before the export"));
    // Checked for the folder case alone, as the device file exists anyway.
    if (missingFolder) QVERIFY(!QFile::exists(path));
}

void ChartDialogsTest::showWithoutSiteList_data() {
    QTest::addColumn<QString>("dialog");

    QTest::newRow("site report") << "FExport";
    QTest::newRow("connection report") << "FExport2";
}

void ChartDialogsTest::showWithoutSiteList() {
    QFETCH(QString, dialog);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    ExportDialog* form = DialogOf(*window.form, dialog);
    // Text that a normal showing would clear. Finding it afterwards shows that the call gave up
    // before touching the dialog.
    form->Memo1->setPlainText(QStringLiteral("typed by the user"));
    const QString path = window.File("report.csv");

    // Has no answers on purpose: a dialog that did open would be rejected and stand in "shown".
    ModalPilot pilot;
    form->ShowExport(path, nullptr);

    QVERIFY(pilot.shown.isEmpty());
    QVERIFY(!form->isVisible());
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("typed by the user"));
    QVERIFY(form->FileName().isEmpty());
    QVERIFY(!QFile::exists(path));
}

void ChartDialogsTest::commandWithoutDialog_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("fileChosen");

    for (const char* dialog : {"FExport", "FExport2"}) {
        // A file is chosen, but there is no site list to report on. The next row is the reverse: a
        // loaded list, but no file.
        QTest::addRow("%s before any load", dialog) << QString::fromLatin1(dialog) << false << true;
        QTest::addRow("%s, save dialog cancelled", dialog) << QString::fromLatin1(dialog) << true << false;
    }
}

void ChartDialogsTest::commandWithoutDialog() {
    QFETCH(QString, dialog);
    QFETCH(bool, loaded);
    QFETCH(bool, fileChosen);

    Window window(kStart, kEnd, 0);
    QVERIFY(window.Show());
    if (loaded) window.form->LoadLog(Fixture("chart_report.log"), false);
    const QString path = window.File("report.csv");

    ModalPilot pilot;
    pilot.On(QStringLiteral("SaveDialog1"), fileChosen ? ChooseFile(path) : Reject());
    Trigger(*window.form, CommandOf(dialog));

    // The save dialog alone, so the report dialog did not follow in either case.
    QCOMPARE(pilot.shown, QStringList{"SaveDialog1"});
    QVERIFY2(pilot.unexpected.isEmpty(), qPrintable(pilot.unexpected.join(QLatin1String(", "))));
    QVERIFY(!QFile::exists(path));
}

int main(int argc, char* argv[]) {
    // The fixture logs write their dates day/month/year, as the British short date does.
    qputenv("LC_ALL", "en_GB.UTF-8");
    // Set before the application object exists, because that is when the platform is chosen. A
    // value already in the environment is kept, so the tests can also be run on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kelvane::KelvaneApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvane"));
    // Sets the locale that a plain QLocale() gives. The system locale, which ShortDate() and the
    // expected reports use, comes from LC_ALL above.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ChartDialogsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_chart_dialogs.moc"
