#include "NotesCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "LogPath.h"
#include "RecordsPath.h"
#include "platform/Exception.h"
#include "reports/ReportWriter.h"
#include "store/RecordFile.h"
#include "store/RecordStore.h"

namespace kelvane {

namespace {

int Failed(std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s\n", message.c_str());
    return 1;
}

int Export(const NotesRequest& request, std::FILE* out, std::FILE* err) {
    const std::string path = RecordsPathBytes(request.recordsFile);
    RecordSet records;
    // A record never written to is an empty one; nothing is created for reading it.
    if (QFileInfo::exists(request.recordsFile)) {
        try {
            RecordStore::Options options;
            options.create = false;
            RecordStore store(path, options);
            records = store.Read();
        } catch (const Exception& e) {
            return Failed(err, e.Message());
        }
    } else if (request.recordsGiven) {
        return Failed(err, "No record file " + request.recordsFile.toStdString());
    }

    const std::string bytes =
        ReportFileBytes(RecordFile::Lines(records, request.separator, request.headings));
    if (!request.output.isEmpty()) {
        try {
            ReportWriter().Save(PathBytes(request.output), bytes);
        } catch (const Exception& e) {
            return Failed(err, e.Message());
        }
        return 0;
    }
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) ||
        std::fflush(out) != 0) {
        return Failed(err, "Stream write error");
    }
    return 0;
}

int Import(const NotesRequest& request, std::FILE* out, std::FILE* err) {
    QFile file(request.importFile);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(err, FileOpenError::Text(request.importFile.toStdString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Failed(
            err, "Cannot read " + request.importFile.toStdString() + ": " + file.errorString().toStdString());

    std::vector<NewRecord> records;
    try {
        records = RecordFile::Read(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), request.separator);
    } catch (const Exception& e) {
        return Failed(err, request.importFile.toStdString() + ", " + e.Message() + "; nothing was imported.");
    }

    // The window's default folder may not be there yet.
    if (!request.recordsGiven) QDir().mkpath(QFileInfo(request.recordsFile).absolutePath());
    try {
        RecordStore store(RecordsPathBytes(request.recordsFile));
        if (!store.Writable()) return Failed(err, store.ReadOnlyReason());
        const ImportResult result = store.Import(records);
        if (!result.Ok()) return Failed(err, result.error.message);
        std::fprintf(out, "%d records imported into %s, %d already there\n", result.added,
                     request.recordsFile.toStdString().c_str(), result.present);
    } catch (const Exception& e) {
        return Failed(err, e.Message());
    }
    return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace

int RunNotes(const NotesRequest& request, std::FILE* out, std::FILE* err) {
    return request.importFile.isEmpty() ? Export(request, out, err) : Import(request, out, err);
}

}  // namespace kelvane
