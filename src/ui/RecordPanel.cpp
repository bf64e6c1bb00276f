/*
 * Shows one site's record in a dock and turns the operator's input into changes. SubjectOf copies
 * what is needed of a site and its figures into a RecordSubject, and ShowSubject or UpdateSubject
 * stores that as the current subject. ShowRecords then rebuilds the history and the state text,
 * notes the suspension in force and ends in ShowControls, which refills the choices and enables
 * the buttons. Each command builds its change from the subject and the fields and passes it to the
 * keeper. The outcome goes into refusal_, and Message joins it with the keeper's own problem.
 */
#include "RecordPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "DecodedText.h"
#include "QtDates.h"
#include "RecordKeeper.h"
#include "model/AlSite.h"
#include "model/Alarmconsts.h"
#include "reports/AttentionReport.h"
#include "store/RecordStore.h"
#include "store/RecordedAttention.h"

namespace kelvane {

namespace {

// Strings from the model and the store pass through here before they reach a widget.
QString Said(const std::string& text) { return DecodedText(text); }

// "unit 3 alarm 5 (SENSOR VARIANCE)".
QString CodeCaption(std::int32_t unit, CodeKind kind, int code) {
    // Any kind but Trip is looked up among the alarms, so a caller must deal with CodeKind::None
    // first, as ShowRecords does.
    const std::string name =
        kind == CodeKind::Trip ? AppTripStr(code, CodeText::Long) : AppAlarmStr(code, CodeText::Long);
    // The two texts are put in by one arg call, so a percent sign and digit inside the first
    // cannot be taken for the place of the second.
    return QStringLiteral("unit %1 %2 (%3)").arg(unit).arg(Said(RecordCodeText(kind, code)), Said(name));
}

TDateTime FromQDateTime(const QDateTime& time) {
    // The date gives the whole days and the time the fraction: 18:00 is 64,800,000 ms, and divided
    // by 86,400,000 that adds 0.75.
    return FromQDate(time.date()) + time.time().msecsSinceStartOfDay() / 86400000.0;
}

// The button is made without a parent; it gets one when the layout it is put in is installed on
// the panel's body.
QPushButton* Button(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace

// Copies values only, so the result stays usable after the site list is replaced. Without figures
// it stops after the unit numbers: the site is then not overdue and has no new codes, which leaves
// nothing to acknowledge.
RecordSubject SubjectOf(const TAlSite& site, const SiteAttention* figures, TDateTime now) {
    RecordSubject subject;
    subject.site = site.Name;
    // Zero stands for "no moment given" and is replaced by the clock.
    subject.now = now != 0 ? now : LocalTime();
    for (int i = 0; i < site.UnitCount(); ++i) subject.units.push_back(site.UnitAt(i)->Number);
    if (!figures) return subject;
    subject.overdue = figures->overdue;
    subject.lastSuccess = figures->lastSuccess;
    for (const UnitCodeChange& change : figures->codeChanges) {
        // Each unit's alarms come before its trips. The list of things to acknowledge shows the
        // codes in this same order.
        for (const auto& [kind, bits] :
             {std::pair{CodeKind::Alarm, change.newAlarms}, std::pair{CodeKind::Trip, change.newTrips}}) {
            // Each of the 16 codes is one bit of the mask: 0x0021 has bits 0 and 5 set and gives
            // codes 0 and 5.
            for (int code = 0; code < 16; ++code) {
                if ((bits & (1u << code)) == 0) continue;
                // The time of the latest report travels with the code because Acknowledge writes
                // it into the acknowledgement, when the site itself may no longer be at hand.
                subject.newCodes.push_back(
                    {change.unit, kind, code, LatestCodeReport(site, change.unit, kind, code)});
            }
        }
    }
    return subject;
}

RecordPanel::RecordPanel(RecordKeeper& keeper, const Locale& locale, QWidget* parent)
    : QDockWidget(QStringLiteral("Record"), parent), keeper_(keeper), locale_(locale) {
    setObjectName(QStringLiteral("RecordPanel"));
    setAccessibleName(QStringLiteral("Operator's record"));
    // Floating is left out: the panel can be closed or moved to another dock area, but not torn
    // off as a window.
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);

    site_ = new QLabel(
        QStringLiteral("Choose a site: right-click it in the tree, the attention list or the map"));
    site_->setObjectName(QStringLiteral("RecordSite"));
    site_->setWordWrap(true);
    QFont bold = site_->font();
    bold.setBold(true);
    site_->setFont(bold);
    state_ = new QLabel;
    state_->setObjectName(QStringLiteral("RecordState"));
    state_->setWordWrap(true);

    history_ = new QTreeWidget;
    history_->setObjectName(QStringLiteral("RecordHistory"));
    history_->setAccessibleName(QStringLiteral("History"));
    history_->setRootIsDecorated(false);
    history_->setHeaderLabels(
        {QStringLiteral("Written"), QStringLiteral("By"), QStringLiteral("Record"), QStringLiteral("Text")});
    history_->header()->setStretchLastSection(true);

    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("RecordText"));
    text_->setAccessibleName(QStringLiteral("Note, comment or reason"));
    text_->setPlaceholderText(QStringLiteral("Note, comment or reason"));
    // Tab moves on to the next control instead of putting a tab character in the text.
    text_->setTabChangesFocus(true);
    text_->setMaximumHeight(text_->fontMetrics().lineSpacing() * 4 + 12);

    unit_ = new QComboBox;
    unit_->setObjectName(QStringLiteral("RecordUnit"));
    unit_->setAccessibleName(QStringLiteral("Note on"));
    note_ = Button("RecordAddNote", QStringLiteral("Add &Note"));

    acknowledgeWhat_ = new QComboBox;
    acknowledgeWhat_->setObjectName(QStringLiteral("RecordAcknowledgeWhat"));
    acknowledgeWhat_->setAccessibleName(QStringLiteral("Acknowledge what"));
    acknowledge_ = Button("RecordAcknowledge", QStringLiteral("Ac&knowledge"));

    until_ = new QDateTimeEdit;
    until_->setObjectName(QStringLiteral("RecordUntil"));
    until_->setAccessibleName(QStringLiteral("Suspend until"));
    until_->setCalendarPopup(true);
    until_->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    openEnded_ = new QCheckBox(QStringLiteral("until &ended"));
    openEnded_->setObjectName(QStringLiteral("RecordOpenEnded"));
    suspend_ = Button("RecordSuspend", QStringLiteral("&Suspend"));
    endSuspension_ = Button("RecordEndSuspension", QStringLiteral("&End Suspension"));
    undo_ = Button("RecordUndo", QStringLiteral("&Undo"));

    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("RecordMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* controls = new QGridLayout;
    controls->addWidget(unit_, 0, 0, 1, 2);
    controls->addWidget(note_, 0, 2);
    controls->addWidget(acknowledgeWhat_, 1, 0, 1, 2);
    controls->addWidget(acknowledge_, 1, 2);
    controls->addWidget(until_, 2, 0);
    controls->addWidget(openEnded_, 2, 1);
    controls->addWidget(suspend_, 2, 2);
    controls->addWidget(endSuspension_, 3, 0, 1, 2);
    controls->addWidget(undo_, 3, 2);
    controls->setColumnStretch(0, 1);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(site_);
    layout->addWidget(state_);
    layout->addWidget(history_, 1);
    layout->addWidget(text_);
    layout->addLayout(controls);
    layout->addWidget(message_);
    setWidget(body);

    connect(note_, &QPushButton::clicked, this, &RecordPanel::AddNote);
    connect(acknowledge_, &QPushButton::clicked, this, &RecordPanel::Acknowledge);
    connect(suspend_, &QPushButton::clicked, this, &RecordPanel::Suspend);
    connect(endSuspension_, &QPushButton::clicked, this, &RecordPanel::EndSuspension);
    connect(undo_, &QPushButton::clicked, this, &RecordPanel::UndoLast);
    // Ticking the box greys the date at once. ShowControls applies the same rule together with
    // CanChange, so both places must agree.
    connect(openEnded_, &QCheckBox::toggled, until_, &QWidget::setDisabled);
    // Changed records need the history and the state built again, while a changed problem touches
    // only the buttons and the message.
    connect(&keeper_, &RecordKeeper::recordsChanged, this, &RecordPanel::ShowRecords);
    connect(&keeper_, &RecordKeeper::problemChanged, this, [this] { ShowControls(); });
    // With no subject yet this leaves the prompt in site_ and disables the controls that need a
    // site.
    ShowRecords();
}

void RecordPanel::ShowSubject(RecordSubject subject, Intent intent) {
    // Must be worked out before the move below overwrites the old subject.
    const bool otherSite = subject.site != subject_.site;
    subject_ = std::move(subject);
    // Only another site resets the refusal and the end date. Opening the same site again keeps
    // what was set.
    if (otherSite) {
        refusal_.clear();
        // The end offered is the first midnight after the subject's moment: for 14 March 15:30,
        // floor drops the time, a day is added, and the field shows 15 March 00:00.
        until_->setDateTime(QDateTime(ToQDate(std::floor(subject_.now)).addDays(1), QTime(0, 0)));
        openEnded_->setChecked(false);
    }
    ShowRecords();
    show();
    raise();
    switch (intent) {
        case Intent::View:
            break;
        case Intent::Note:
        case Intent::Acknowledge:
            // What to acknowledge is chosen already (the overdue site, else its first new code): the
            // comment is what is typed.
            text_->setFocus();
            break;
        case Intent::Suspend:
            until_->setFocus();
            break;
    }
}

void RecordPanel::UpdateSubject(RecordSubject subject) {
    // Until a site has been chosen there is nothing to follow, so new figures do not open one by
    // themselves.
    if (subject_.Empty()) return;
    if (subject.Empty()) {
        // The site went from the loaded logs; its record stays, with nothing to acknowledge.
        subject_.overdue = false;
        // With the overdue flag and the codes gone, ShowControls leaves the acknowledge list empty
        // and its button disabled. Notes and suspensions remain possible, dated by the clock since
        // no figures give a moment.
        subject_.newCodes.clear();
        subject_.now = LocalTime();
    } else if (subject.site == subject_.site) {
        subject_ = std::move(subject);
    } else {
        // Figures of another site never replace the one being shown.
        return;
    }
    ShowRecords();
}

void RecordPanel::ShowRecords() {
    history_->clear();
    // Cleared before anything else, so that an empty subject or a site not suspended ends with id
    // 0. EndSuspension and ShowControls both rely on that.
    suspensionInForce_ = Record();
    if (subject_.Empty()) {
        state_->clear();
        ShowControls();
        return;
    }
    site_->setText(Said(subject_.site));
    const RecordSet& records = keeper_.Records();
    for (const Record* record : records.History(subject_.site)) {
        QString what;
        switch (record->kind) {
            case RecordKind::Note:
                what = record->unit == kNoUnit ? QStringLiteral("Note")
                                               : QStringLiteral("Note on unit %1").arg(record->unit);
                break;
            case RecordKind::Acknowledgement:
                // An acknowledgement without a code kind is one of being overdue, and has no code
                // for CodeCaption to name.
                what = record->codeKind == CodeKind::None
                           ? QStringLiteral("Acknowledged: overdue")
                           : QStringLiteral("Acknowledged: ") +
                                 CodeCaption(record->unit, record->codeKind, record->code);
                break;
            case RecordKind::Suspension:
                // An end of 0 means the suspension has no date and runs until someone ends it.
                what = QStringLiteral("Suspended from %1 %2")
                           .arg(Said(ReportDateTimeText(locale_, record->from)),
                                record->until == 0 ? QStringLiteral("until ended")
                                                   : QStringLiteral("until ") +
                                                         Said(ReportDateTimeText(locale_, record->until)));
                break;
        }
        auto* item = new QTreeWidgetItem({Said(ReportDateTimeText(locale_, record->written)),
                                          Said(record->author), what, Said(record->text)});
        // The last column may be too narrow for a long text; the tooltip gives it whole.
        item->setToolTip(3, Said(record->text));
        history_->addTopLevelItem(item);
    }
    // The fourth column is left out because it stretches over whatever width remains.
    for (int c = 0; c < 3; ++c) history_->resizeColumnToContents(c);

    // How the site stands now: suspended, its being overdue acknowledged.
    QStringList state;
    // Asked for the subject's moment and not the clock's, so with older logs the panel tells how
    // the site stood at the time of its figures.
    if (const Record* suspension = records.SuspensionAt(subject_.site, subject_.now)) {
        // Copied by value, since EndSuspension needs the record later, after this method's
        // pointers are gone.
        suspensionInForce_ = *suspension;
        state << QStringLiteral("Suspended ") +
                     Said(RowRecordDetail({RowRecord::State::Suspended, suspension}, locale_));
    }
    if (subject_.overdue) {
        // The last success is part of the question: an acknowledgement is looked up for this
        // particular spell of being overdue.
        const Record* acknowledgement = records.OverdueAcknowledgement(subject_.site, subject_.lastSuccess);
        state << (acknowledgement
                      ? QStringLiteral("Overdue, acknowledged by ") +
                            Said(RowRecordDetail({RowRecord::State::Acknowledged, acknowledgement}, locale_))
                      : QStringLiteral("Overdue"));
    }
    state_->setText(state.join(QLatin1Char('\n')));
    // Comes last because the End Suspension button depends on the suspension found above.
    ShowControls();
}

void RecordPanel::ShowControls() {
    const bool site = !subject_.Empty();
    const bool can = site && keeper_.CanChange();

    // The choice is remembered by unit number, not by row. If units 1, 2, 3 become 2, 3, a choice
    // of 3 survives; a unit that has gone falls back to the first row, the whole site.
    const QVariant unitWas = unit_->currentData();
    unit_->clear();
    unit_->addItem(QStringLiteral("the whole site"), kNoUnit);
    for (const std::int32_t unit : subject_.units) unit_->addItem(QStringLiteral("unit %1").arg(unit), unit);
    if (const int found = unit_->findData(unitWas); found >= 0) unit_->setCurrentIndex(found);

    const int whatWas = acknowledgeWhat_->currentIndex();
    acknowledgeWhat_->clear();
    // Being overdue, when it applies, must stay the first row with the codes after it in the order
    // of newCodes: Acknowledge turns the row back into an index on that assumption.
    if (subject_.overdue) {
        acknowledgeWhat_->addItem(subject_.lastSuccess == 0
                                      ? QStringLiteral("overdue: never connected")
                                      : QStringLiteral("overdue: last success %1")
                                            .arg(Said(ReportDateTimeText(locale_, subject_.lastSuccess))));
    }
    for (const RecordSubject::Code& code : subject_.newCodes)
        acknowledgeWhat_->addItem(QStringLiteral("new code: ") +
                                  CodeCaption(code.unit, code.kind, code.code));
    if (whatWas >= 0 && whatWas < acknowledgeWhat_->count()) acknowledgeWhat_->setCurrentIndex(whatWas);

    for (QWidget* control :
         {static_cast<QWidget*>(text_), static_cast<QWidget*>(unit_), static_cast<QWidget*>(note_),
          static_cast<QWidget*>(until_), static_cast<QWidget*>(openEnded_), static_cast<QWidget*>(suspend_)})
        control->setEnabled(can);
    // Has to follow the loop, which enables the date whatever the box says.
    until_->setEnabled(can && !openEnded_->isChecked());
    acknowledgeWhat_->setEnabled(can && acknowledgeWhat_->count() > 0);
    acknowledge_->setEnabled(can && acknowledgeWhat_->count() > 0);
    endSuspension_->setEnabled(can && suspensionInForce_.id != 0);
    // Undo does not ask for a site: it takes back the last change, which need not belong to the
    // site shown.
    undo_->setEnabled(keeper_.CanChange() && keeper_.CanUndo());
    undo_->setToolTip(keeper_.CanUndo() ? QStringLiteral("Undo the %1").arg(keeper_.UndoText()) : QString());
    message_->setText(Message());
}

QString RecordPanel::Message() const {
    QStringList lines;
    if (!refusal_.isEmpty()) lines << refusal_;
    if (!keeper_.Problem().isEmpty()) lines << keeper_.Problem();
    return lines.join(QLatin1Char('\n'));
}

// Success clears the typed text and any earlier refusal; failure keeps the text and puts the
// reason into refusal_. Only the controls are refreshed here, as the history is rebuilt through
// recordsChanged. The words in what must fit into "The ... was not kept".
bool RecordPanel::Report(const ChangeResult& result, const QString& what) {
    if (result.Ok()) {
        refusal_.clear();
        text_->clear();
    } else {
        refusal_ = QStringLiteral("The %1 was not kept: %2 What you wrote is still here to try again.")
                       .arg(what, Said(result.error.message));
    }
    ShowControls();
    return result.Ok();
}

bool RecordPanel::AddNote() {
    if (subject_.Empty()) return false;
    const QString text = text_->toPlainText().trimmed();
    // A note of blanks alone counts as empty after trimming. It is refused here without troubling
    // the keeper, and the focus goes to where the text is missing.
    if (text.isEmpty()) {
        refusal_ = QStringLiteral("Write the note first.");
        ShowControls();
        text_->setFocus();
        return false;
    }
    // With no row selected the note is on the whole site.
    const auto unit =
        unit_->currentIndex() < 0 ? kNoUnit : static_cast<std::int32_t>(unit_->currentData().toInt());
    return Report(keeper_.Add(MakeNote(subject_.site, unit, text.toStdString())), QStringLiteral("note"));
}

bool RecordPanel::Acknowledge() {
    const int chosen = acknowledgeWhat_->currentIndex();
    // An empty list has the current index -1, which also covers a site with nothing to
    // acknowledge.
    if (subject_.Empty() || chosen < 0) return false;
    const std::string comment = text_->toPlainText().trimmed().toStdString();
    NewRecord record;
    // Turns the row into an index of newCodes. On an overdue site row 0 gives -1, the overdue
    // acknowledgement, and row 2 gives newCodes[1]. On a site not overdue, row 0 is newCodes[0].
    const int codeIndex = subject_.overdue ? chosen - 1 : chosen;
    if (codeIndex < 0) {
        // The last success is stored with it, the same value ShowRecords uses to find it again.
        record = MakeOverdueAcknowledgement(subject_.site, subject_.lastSuccess, comment);
    } else {
        const RecordSubject::Code& code = subject_.newCodes[static_cast<std::size_t>(codeIndex)];
        record =
            MakeCodeAcknowledgement(subject_.site, code.unit, code.kind, code.code, code.lastReport, comment);
    }
    return Report(keeper_.Add(record), QStringLiteral("acknowledgement"));
}

bool RecordPanel::Suspend() {
    if (subject_.Empty()) return false;
    // The suspension starts at the subject's moment, not at the click, and an end of 0 makes it
    // open-ended.
    const TDateTime until = openEnded_->isChecked() ? 0 : FromQDateTime(until_->dateTime());
    const NewRecord record =
        MakeSuspension(subject_.site, subject_.now, until, text_->toPlainText().trimmed().toStdString());
    // Checked before the keeper is asked, so a suspension that does not hold together gets its own
    // message and the typed reason stays in the field.
    if (const std::string problem = RecordProblem(record); !problem.empty()) {
        refusal_ = QStringLiteral("The suspension was not kept: %1.").arg(Said(problem));
        ShowControls();
        return false;
    }
    return Report(keeper_.Add(record), QStringLiteral("suspension"));
}

bool RecordPanel::EndSuspension() {
    // The id is 0 unless the last ShowRecords found a suspension covering the subject's moment;
    // that same moment becomes its end.
    if (suspensionInForce_.id == 0) return false;
    return Report(keeper_.EndSuspension(suspensionInForce_, subject_.now),
                  QStringLiteral("end of the suspension"));
}

// Does not go through Report, because a successful undo must not clear a text the operator is
// still writing.
bool RecordPanel::UndoLast() {
    if (!keeper_.CanUndo()) return false;
    // Read before the undo, since afterwards the keeper may describe a different change or none.
    const QString what = QStringLiteral("undo of the ") + keeper_.UndoText();
    const ChangeResult result = keeper_.Undo();
    if (result.Ok()) {
        refusal_.clear();
    } else {
        refusal_ = QStringLiteral("The %1 was not done: %2").arg(what, Said(result.error.message));
    }
    ShowRecords();
    return result.Ok();
}

}  // namespace kelvane
