#pragma once

#include <QDockWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Attention.h"
#include "platform/Locale.h"
#include "store/Records.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kelvane {

class RecordKeeper;
struct ChangeResult;

// What the record panel knows of its site, copied when the site is chosen or the figures change:
// the panel keeps no pointer into a site list, which a load or a followed log may replace.
struct RecordSubject {
    struct Code {
        std::int32_t unit = 0;
        CodeKind kind = CodeKind::Alarm;
        int code = 0;
        TDateTime lastReport = 0;  // its latest report in the loaded logs
    };
    std::string site;                 // the name as the tree shows it; empty for none
    std::vector<std::int32_t> units;  // the site's unit numbers
    bool overdue = false;
    TDateTime lastSuccess = 0;   // 0 when it never connected
    std::vector<Code> newCodes;  // the codes of this period that the period before did not have
    // The moment the figures are for (the latest attempt in the logs, or the clock when they are
    // followed): a suspension starts and ends there, and is in force when it covers it.
    TDateTime now = 0;

    bool Empty() const { return site.empty(); }
};

// The subject for a site, with its attention figures when there are any; now is theirs, or the
// clock's without them.
RecordSubject SubjectOf(const TAlSite& site, const SiteAttention* figures, TDateTime now);

// The operator's record of one site, docked beside the window's views: the site's history of notes,
// acknowledgements and suspensions, newest first, and the means to add to it: a note (on the site or
// a unit), an acknowledgement of its being overdue or of one of its new codes, a suspension until a
// date or until ended, the end of the suspension in force, and the undo of the last change made from
// this window. Every change is kept at once by the keeper (one transaction each); a change the file
// refuses (busy, read-only, full) is said in the panel and what was written stays in it for another
// try.
class RecordPanel : public QDockWidget {
    Q_OBJECT
public:
    // What the user came to the panel for.
    enum class Intent { View, Note, Acknowledge, Suspend };

    RecordPanel(RecordKeeper& keeper, const Locale& locale, QWidget* parent = nullptr);

    // Shows a site's record and, unless intent is View, puts the keyboard where that change is made.
    void ShowSubject(RecordSubject subject, Intent intent = Intent::View);
    // The figures changed: the same site with what is known of it now (an empty subject when the
    // site is no longer loaded, whose record stays shown).
    void UpdateSubject(RecordSubject subject);
    const RecordSubject& Subject() const { return subject_; }

    // The message under the buttons: the refusal of the last change, or the file's problem.
    QString Message() const;

    // The commands, also run by the buttons.
    bool AddNote();
    bool Acknowledge();
    bool Suspend();
    bool EndSuspension();
    bool UndoLast();

private:
    void ShowRecords();
    void ShowControls();
    // Says how a change went; true when it was kept (the text is then cleared).
    bool Report(const ChangeResult& result, const QString& what);

    RecordKeeper& keeper_;
    Locale locale_;
    RecordSubject subject_;
    Record suspensionInForce_;  // the suspension covering now; id 0 for none
    QLabel* site_ = nullptr;
    QLabel* state_ = nullptr;
    QTreeWidget* history_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QComboBox* unit_ = nullptr;
    QPushButton* note_ = nullptr;
    QComboBox* acknowledgeWhat_ = nullptr;
    QPushButton* acknowledge_ = nullptr;
    QDateTimeEdit* until_ = nullptr;
    QCheckBox* openEnded_ = nullptr;
    QPushButton* suspend_ = nullptr;
    QPushButton* endSuspension_ = nullptr;
    QPushButton* undo_ = nullptr;
    QLabel* message_ = nullptr;
    QString refusal_;  // the last change's refusal, until a change is kept
};

}  // namespace kelvane
