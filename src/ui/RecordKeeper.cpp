#include "RecordKeeper.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "DecodedText.h"
#include "RecordsPath.h"

namespace kelvane {

namespace {

// How often the file is asked whether it changed.
constexpr int kPollMs = 3000;

QString Said(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

RecordKeeper::RecordKeeper(QSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    tick_.setInterval(kPollMs);
    connect(&tick_, &QTimer::timeout, this, &RecordKeeper::Poll);
    tick_.start();
    Open();
}

RecordKeeper::~RecordKeeper() = default;

void RecordKeeper::Open() {
    file_ = RecordsFile(settings_);
    store_.reset();
    unusable_ = false;
    readFailed_ = false;
    undo_.clear();  // the changes made here were changes of the other file
    records_ = RecordSet();
    SetProblem(QString());
    // A file that is not there yet is an empty record: the first change makes it.
    if (QFileInfo::exists(file_)) OpenStore(false);
    emit recordsChanged();
}

bool RecordKeeper::OpenStore(bool create) {
    if (store_) return true;
    if (unusable_) return false;
    if (create) QDir().mkpath(QFileInfo(file_).absolutePath());
    RecordStore::Options options;
    options.create = create;
    try {
        store_ = std::make_unique<RecordStore>(RecordsPathBytes(file_), options);
    } catch (const Exception& e) {
        // Left as it is: repairing or replacing it is the user's decision, not the window's.
        unusable_ = true;
        SetProblem(QStringLiteral("%1; the window works without the operator's record (choose another file "
                                  "in Settings)")
                       .arg(Said(e.what())));
        return false;
    }
    if (!store_->Writable()) SetProblem(Said(store_->ReadOnlyReason()));
    Read();
    return true;
}

void RecordKeeper::Read() {
    try {
        records_ = store_->Read();
    } catch (const Exception& e) {
        readFailed_ = true;
        SetProblem(QStringLiteral("The operator's record cannot be read: %1").arg(Said(e.what())));
        return;
    }
    // A read that works again after one that did not clears its complaint, not the file's own.
    if (readFailed_) SetProblem(store_->Writable() ? QString() : Said(store_->ReadOnlyReason()));
    readFailed_ = false;
}

void RecordKeeper::SetProblem(const QString& problem) {
    if (problem == problem_) return;
    problem_ = problem;
    emit problemChanged(problem_);
}

void RecordKeeper::Poll() {
    if (!store_) {
        // Another window or a command may have made the file since.
        if (unusable_ || !QFileInfo::exists(file_)) return;
        if (OpenStore(false)) emit recordsChanged();
        return;
    }
    bool changed = false;
    try {
        changed = store_->Changed();
    } catch (const Exception&) {
        changed = true;  // the read says what is wrong
    }
    if (!changed) return;
    Read();
    emit recordsChanged();
}

template <typename Change>
ChangeResult RecordKeeper::Run(Change&& change, QString undoText) {
    ChangeResult result;
    if (!OpenStore(true)) {
        result.error = {StoreError::Kind::Failed, problem_.toStdString()};
        return result;
    }
    result = change(*store_);
    if (!result.Ok()) return result;
    if (!undoText.isEmpty()) undo_.push_back({result.change, std::move(undoText)});
    Read();
    emit recordsChanged();
    return result;
}

ChangeResult RecordKeeper::Add(const NewRecord& record) {
    const QString kind = QString::fromLatin1(RecordKindText(record.kind));
    return Run([&](RecordStore& store) { return store.Add(record); },
               QStringLiteral("%1 on %2").arg(kind, DecodedText(record.site)));
}

ChangeResult RecordKeeper::EndSuspension(const Record& suspension, TDateTime at) {
    const QString site = DecodedText(suspension.site);
    if (at <= suspension.from) {
        return Run([&](RecordStore& store) { return store.Remove(suspension.id); },
                   QStringLiteral("removal of the suspension of %1").arg(site));
    }
    return Run([&](RecordStore& store) { return store.EndSuspension(suspension.id, at); },
               QStringLiteral("end of the suspension of %1").arg(site));
}

ChangeResult RecordKeeper::Undo() {
    if (undo_.empty()) {
        ChangeResult nothing;
        nothing.error = {StoreError::Kind::Invalid, "There is no change of this window to undo."};
        return nothing;
    }
    const Undoable last = undo_.back();
    ChangeResult result = Run([&](RecordStore& store) { return store.Undo(last.change); }, QString());
    // A change undone elsewhere cannot be undone here either: it goes from the list all the same.
    if (result.Ok() || result.error.kind == StoreError::Kind::Invalid) undo_.pop_back();
    return result;
}

QString RecordKeeper::UndoText() const { return undo_.empty() ? QString() : undo_.back().text; }

}  // namespace kelvane
