/*
 * Exports the record store as JSON or as record file text, or imports such a file into the store.
 * Export reads all records into memory, renders them to bytes and only then writes them to a file
 * or the stream. Import parses and checks the whole input before it opens the store, so one bad
 * record keeps the rest out too. Exceptions from parsing, the store and the report writer are
 * caught here and become a message on err and the result 1; success gives 0.
 */
#include "NotesCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <nlohmann/json.hpp>

#include "JsonReport.h"
#include "LogPath.h"
#include "RecordsPath.h"
#include "platform/Exception.h"
#include "reports/ReportWriter.h"
#include "store/RecordFile.h"
#include "store/RecordStore.h"

namespace kelvane {

namespace {

// Returns the failure result itself, so a caller can report and leave in one statement.
int Failed(std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s\n", message.c_str());
    return 1;
}

using json = nlohmann::json;

json TimeOrNull(TDateTime time) { return time == 0 ? json(nullptr) : json(IsoDateTime(time)); }

// The records as one JSON array: kind, site, unit, code, written, author, text, seen, from, until.
std::string RecordsJson(const RecordSet& records) {
    json rows = json::array();
    for (const Record& r : records.All()) {
        // This json type sorts its keys by name, unlike the ordered one in JsonReport.cpp, so the
        // order of the assignments does not show in the output.
        json o;
        o["kind"] = RecordKindText(r.kind);
        o["site"] = r.site;
        o["unit"] = r.unit == kNoUnit ? json(nullptr) : json(r.unit);
        // Written as text such as "alarm N" or "trip N", the form RecordsFromJson hands to
        // RecordCodeFromText.
        o["code"] = r.codeKind == CodeKind::None ? json(nullptr) : json(RecordCodeText(r.codeKind, r.code));
        o["written"] = TimeOrNull(r.written);
        o["author"] = r.author;
        o["text"] = r.text;
        // Times that do not belong to the record's kind are written as null, and an import reads
        // null back as 0.
        o["seen"] = r.kind == RecordKind::Acknowledgement ? TimeOrNull(r.seen) : json(nullptr);
        o["from"] = r.kind == RecordKind::Suspension ? TimeOrNull(r.from) : json(nullptr);
        o["until"] = r.kind == RecordKind::Suspension ? TimeOrNull(r.until) : json(nullptr);
        rows.push_back(std::move(o));
    }
    // Bytes that are not UTF-8 are replaced instead of making dump throw, so such a text does not
    // come back from an import byte for byte.
    return rows.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Records from the JSON that RecordsJson writes; throws Exception naming the record that is not one.
std::vector<NewRecord> RecordsFromJson(std::string_view bytes) {
    json rows;
    try {
        rows = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        // Turned into the program's own Exception, which is the type Import catches.
        throw Exception(std::string("not JSON (") + e.what() + ")");
    }
    if (!rows.is_array()) throw Exception("not a JSON array of records");
    std::vector<NewRecord> records;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& o = rows[i];
        // Counts from 1 for the user: a fault in rows[1] is reported as "record 2".
        const std::string where = "record " + std::to_string(i + 1) + ": ";
        if (!o.is_object()) throw Exception(where + "not an object");
        // A missing field and a null one are treated alike: an error if required, otherwise an
        // empty string. A value of another type is refused even in an optional field.
        auto text = [&](const char* name, bool required) -> std::string {
            if (!o.contains(name) || o[name].is_null()) {
                if (required) throw Exception(where + "no " + name);
                return {};
            }
            if (!o[name].is_string()) throw Exception(where + name + " is not a text");
            return o[name].get<std::string>();
        };
        // Builds on text, so an absent optional time stays 0, the mark for none.
        auto time = [&](const char* name, bool required) -> TDateTime {
            const std::string value = text(name, required);
            TDateTime t = 0;
            if (!value.empty() && !ParseRecordTime(value, t))
                throw Exception(where + name + " '" + value + "' is not a time written YYYY-MM-DDTHH:MM:SS");
            return t;
        };
        NewRecord record;
        const std::string kind = text("kind", true);
        if (!RecordKindFromText(kind, record.kind))
            throw Exception(where + "the kind '" + kind + "' is none of note, acknowledgement, suspension");
        record.site = text("site", true);
        if (o.contains("unit") && !o["unit"].is_null()) {
            // The type is tested first because get throws on a value that is not a number. The
            // range is tested in 64 bits before the narrowing below, so 2147483648 is refused
            // instead of wrapping to a negative unit.
            if (!o["unit"].is_number_integer() || o["unit"].get<std::int64_t>() < 0 ||
                o["unit"].get<std::int64_t>() > 2147483647)
                throw Exception(where + "the unit is not a unit number");
            record.unit = o["unit"].get<std::int32_t>();
        }
        const std::string code = text("code", false);
        if (!RecordCodeFromText(code, record.codeKind, record.code))
            throw Exception(where + "the code '" + code + "' is not written 'alarm N' or 'trip N'");
        record.written = time("written", true);
        record.author = text("author", true);
        record.text = text("text", false);
        record.seen = time("seen", false);
        record.from = time("from", false);
        record.until = time("until", false);
        // Checks the record as a whole, so it has to come after all fields are filled; an empty
        // answer means no problem.
        const std::string problem = RecordProblem(record);
        if (!problem.empty()) throw Exception(where + problem);
        records.push_back(std::move(record));
    }
    return records;
}

int Export(const NotesRequest& request, std::FILE* out, std::FILE* err) {
    const std::string path = RecordsPathBytes(request.recordsFile);
    RecordSet records;
    // A record never written to is an empty one; nothing is created for reading it.
    if (QFileInfo::exists(request.recordsFile)) {
        try {
            RecordStore::Options options;
            // Reading must not bring a store into being, even if the file vanishes after the check
            // above.
            options.create = false;
            RecordStore store(path, options);
            records = store.Read();
        } catch (const Exception& e) {
            return Failed(err, e.Message());
        }
    } else if (request.recordsGiven) {
        return Failed(err, "No record file " + request.recordsFile.toStdString());
    }

    // With no records the JSON form is still a valid document, an empty array and a line end.
    const std::string bytes =
        request.json ? RecordsJson(records)
                     : ReportFileBytes(RecordFile::Lines(records, request.separator, request.headings));
    if (!request.output.isEmpty()) {
        try {
            ReportWriter().Save(PathBytes(request.output), bytes);
        } catch (const Exception& e) {
            return Failed(err, e.Message());
        }
        // With an output file named, nothing is written to out.
        return 0;
    }
    // Empty output skips fwrite. The flush is part of the test because a buffered write can seem
    // to succeed and fail only when the bytes leave the buffer.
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
    // readAll returns whatever it got, so only the error state tells a broken read from a complete
    // one.
    if (file.error() != QFileDevice::NoError)
        return Failed(
            err, "Cannot read " + request.importFile.toStdString() + ": " + file.errorString().toStdString());

    std::vector<NewRecord> records;
    try {
        const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // The first character that is not blank picks the format: "\n  [" is taken as JSON,
        // anything else, a blank file included, goes to RecordFile::Read with the request's
        // separator.
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        records = first != std::string_view::npos && text[first] == '['
                      ? RecordsFromJson(text)
                      : RecordFile::Read(text, request.separator);
    } catch (const Exception& e) {
        return Failed(err, request.importFile.toStdString() + ", " + e.Message() + "; nothing was imported.");
    }

    // The window's default folder may not be there yet.
    if (!request.recordsGiven) QDir().mkpath(QFileInfo(request.recordsFile).absolutePath());
    try {
        RecordStore store(RecordsPathBytes(request.recordsFile));
        // Asked before importing, so that the user gets the store's own reason why it cannot be
        // written.
        if (!store.Writable()) return Failed(err, store.ReadOnlyReason());
        const ImportResult result = store.Import(records);
        if (!result.Ok()) return Failed(err, result.error.message);
        // Records the store already holds are counted apart and are not an error.
        std::fprintf(out, "%d records imported into %s, %d already there\n", result.added,
                     request.recordsFile.toStdString().c_str(), result.present);
    } catch (const Exception& e) {
        return Failed(err, e.Message());
    }
    // The records are already stored by now, so a 1 from here means that the summary was not
    // delivered, not that the import was undone.
    return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace

// A named import file decides alone; the output, json and headings settings are then not looked
// at.
int RunNotes(const NotesRequest& request, std::FILE* out, std::FILE* err) {
    return request.importFile.isEmpty() ? Export(request, out, err) : Import(request, out, err);
}

}  // namespace kelvane
