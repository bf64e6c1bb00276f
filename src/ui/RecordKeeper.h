#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "store/RecordStore.h"

class QSettings;

namespace kelvane {

// The window's hold on the operator's record: the store of the file chosen in Settings (or the
// default one), the records as last read, and the changes made from this window that can still be
// undone, last first.
//
// Nothing is created until there is something to keep: a missing file is read as an empty record
// and made by the first change. A file that cannot be used (not a database, damaged) leaves the
// window without records and says why; it is never written to. One that cannot be written (read-only,
// from a newer program) is read, and changes are refused with its reason. The file is asked on every
// tick whether anything changed (cheap), and read again only when it did, so another window's or
// command's changes show within a few seconds.
class RecordKeeper : public QObject {
    Q_OBJECT
public:
    // settings (the chosen file) outlives the keeper. The file is opened at once.
    explicit RecordKeeper(QSettings& settings, QObject* parent = nullptr);
    ~RecordKeeper() override;

    // Opens the file that the settings name now (again, after Settings chose another), and reads it.
    void Open();

    // The records as last read; empty without a file.
    const RecordSet& Records() const { return records_; }
    // The file in use.
    const QString& File() const { return file_; }
    // Why the window has no records or cannot change them ("... is not a database: ..."); empty when
    // it can.
    const QString& Problem() const { return problem_; }
    // True when a change may be tried (the file is usable and writable, or not made yet).
    bool CanChange() const { return !unusable_ && (!store_ || store_->Writable()); }

    // Keeps a record; a refusal says why, and nothing of it was written.
    ChangeResult Add(const NewRecord& record);
    // Ends a suspension at a moment; one that starts there or later never covered anything before
    // it and is taken out of the record instead.
    ChangeResult EndSuspension(const Record& suspension, TDateTime at);
    // Undoes the last change made here that is not undone yet.
    ChangeResult Undo();
    bool CanUndo() const { return !undo_.empty(); }
    // What Undo would undo: "note on Alpha"; empty when nothing.
    QString UndoText() const;

    // Asks the file whether it changed and reads it again when it did (the tick does this).
    void Poll();
    // How often the file is asked, in milliseconds.
    void SetPollInterval(int ms) { tick_.setInterval(ms); }

signals:
    // The records were read again: something changed in the file, here or elsewhere.
    void recordsChanged();
    // What Problem() says changed.
    void problemChanged(const QString& problem);

private:
    // Opens the store; create makes a missing file. False when there is none to use.
    bool OpenStore(bool create);
    void Read();
    void SetProblem(const QString& problem);
    // Runs a change, keeps it for Undo under text, and reads the records again.
    template <typename Change>
    ChangeResult Run(Change&& change, QString undoText);

    QSettings& settings_;
    QString file_;
    std::unique_ptr<RecordStore> store_;
    RecordSet records_;
    QString problem_;
    bool unusable_ = false;    // the file cannot be used as a record; nothing is written to it
    bool readFailed_ = false;  // the last read failed: Problem() says so until one works again
    struct Undoable {
        std::int64_t change = 0;
        QString text;
    };
    std::vector<Undoable> undo_;
    QTimer tick_;
};

}  // namespace kelvane
