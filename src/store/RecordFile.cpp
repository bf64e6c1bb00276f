/*
 * Turns records into delimited text and back. Lines makes ten fields of each record and joins them
 * as comma text or by tabs. Read goes the other way: it settles the separator from the first line,
 * SplitRows cuts the bytes into rows, and RecordOf makes a record of each row. Headings, Lines and
 * the indexes in RecordOf share one column order, so a change to one has to be made in all three.
 * The first bad row throws through Fail, and no records are returned then.
 */
#include "store/RecordFile.h"

#include <charconv>

#include "platform/Exception.h"

namespace kelvane {

namespace {

// The fields of one row and the line it starts on.
struct Row {
    StringList fields;
    int line = 0;
};

// A field in Tab mode, quoted when it could not be read back otherwise.
std::string TabField(const std::string& text) {
    // A quote further inside needs no quoting, as SplitRows takes one as opening only at the start
    // of a field: a"b stays as it is, while "a" becomes """a""".
    const bool quote =
        (!text.empty() && text.front() == '"') || text.find_first_of("\t\r\n") != std::string::npos;
    if (!quote) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

[[noreturn]] void Fail(int line, const std::string& problem) {
    throw Exception("line " + std::to_string(line) + ": " + problem);
}

// Splits bytes into rows of fields: separator between fields, CR LF or LF between rows, a field in
// double quotes (doubled inside) may hold both. In Comma mode blanks around a field are not part of
// it. Lines with nothing on them are passed over.
std::vector<Row> SplitRows(std::string_view bytes, char separator) {
    const bool comma = separator == ',';
    std::vector<Row> rows;
    std::size_t pos = 0;
    int line = 1;
    // A CR ends a line only with an LF behind it; alone it stays part of the field. The end of the
    // bytes counts too, so the last row needs no line break.
    auto atLineEnd = [&](std::size_t at) {
        return at >= bytes.size() || bytes[at] == '\n' ||
               (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n');
    };
    auto skipLineEnd = [&] {
        if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        ++line;
    };
    while (pos < bytes.size()) {
        if (atLineEnd(pos)) {  // an empty line
            skipLineEnd();
            continue;
        }
        Row row;
        // Noted before the fields are read, because a line break inside quotes moves line on.
        row.line = line;
        // Each pass reads one field. A separator leads to another pass even with nothing behind
        // it, so "a," gives the two fields "a" and "".
        for (;;) {
            if (comma) {
                while (pos < bytes.size() && bytes[pos] == ' ') ++pos;
            }
            std::string field;
            if (pos < bytes.size() && bytes[pos] == '"') {
                const int opened = line;
                ++pos;
                for (;;) {
                    if (pos >= bytes.size()) Fail(opened, "a quoted text is never closed");
                    const char c = bytes[pos++];
                    if (c == '"') {
                        // Two quotes in a row stand for one and the field goes on: "a""b" reads as
                        // a"b.
                        if (pos < bytes.size() && bytes[pos] == '"') {
                            field += '"';
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    // Only the LF is counted, so a CR LF within quotes is one line; both
                    // characters stay in the field.
                    if (c == '\n') ++line;
                    field += c;
                }
                if (comma) {
                    while (pos < bytes.size() && bytes[pos] == ' ') ++pos;
                }
                // atLineEnd is asked first: it is true at the end of the bytes, where bytes[pos]
                // would be out of range.
                if (!atLineEnd(pos) && bytes[pos] != separator) Fail(line, "text after a closing quote");
            } else {
                const std::size_t start = pos;
                while (!atLineEnd(pos) && bytes[pos] != separator) ++pos;
                field.assign(bytes.substr(start, pos - start));
                if (comma) {
                    while (!field.empty() && field.back() == ' ') field.pop_back();
                }
            }
            row.fields.push_back(std::move(field));
            if (pos < bytes.size() && bytes[pos] == separator) {
                ++pos;
                continue;
            }
            skipLineEnd();
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// An empty field gives 0, the value for no time, unless the column is required. The column has to
// exist in the row, which RecordOf makes sure of by checking the field count first.
TDateTime TimeField(const Row& row, int column, const char* name, bool required) {
    const std::string& text = row.fields[static_cast<std::size_t>(column)];
    TDateTime time = 0;
    if (text.empty()) {
        if (required) Fail(row.line, std::string("no ") + name);
        return 0;
    }
    if (!ParseRecordTime(text, time))
        Fail(row.line,
             std::string("the ") + name + " '" + text + "' is not a time written YYYY-MM-DD HH:MM:SS");
    return time;
}

NewRecord RecordOf(const Row& row) {
    // Has to come before the fields are used: f[0] to f[9] below are read without a check of their
    // own.
    if (row.fields.size() != RecordFile::kColumnCount) {
        Fail(row.line, std::to_string(row.fields.size()) + " fields where a record has " +
                           std::to_string(RecordFile::kColumnCount));
    }
    const StringList& f = row.fields;
    NewRecord record;
    if (!RecordKindFromText(f[0], record.kind))
        Fail(row.line, "the kind '" + f[0] + "' is none of note, acknowledgement, suspension");
    record.site = f[1];
    if (!f[2].empty()) {
        const char* end = f[2].data() + f[2].size();
        const auto [ptr, ec] = std::from_chars(f[2].data(), end, record.unit);
        // from_chars stops at the first character that does not fit, so ptr must have reached the
        // end: "12a" is refused although 12 was read. It also accepts a minus sign, hence the test
        // for less than 0.
        if (ec != std::errc() || ptr != end || record.unit < 0)
            Fail(row.line, "the unit '" + f[2] + "' is not a unit number");
    }
    if (!RecordCodeFromText(f[3], record.codeKind, record.code))
        Fail(row.line, "the code '" + f[3] + "' is not written 'alarm N' or 'trip N' (N from 0 to 15)");
    record.written = TimeField(row, 4, "time written", true);
    record.author = f[5];
    record.text = f[6];
    record.seen = TimeField(row, 7, "time seen", false);
    record.from = TimeField(row, 8, "start", false);
    record.until = TimeField(row, 9, "end", false);
    // The fields have been read one by one; this looks at the record as a whole, with the same
    // check that RecordStore makes before it keeps one.
    const std::string problem = RecordProblem(record);
    if (!problem.empty()) Fail(row.line, problem);
    return record;
}

}  // namespace

const StringList& RecordFile::Headings() {
    static const StringList headings{"Kind",   "Site", "Unit", "Code", "Written",
                                     "Author", "Text", "Seen", "From", "Until"};
    return headings;
}

ReportLines RecordFile::Lines(const RecordSet& records, FieldSeparator separator, bool headings) {
    ReportLines lines;
    auto add = [&](const StringList& fields) {
        if (separator == FieldSeparator::Comma) {
            lines.push_back(JoinCommaText(fields));
            return;
        }
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) line += '\t';
            line += TabField(fields[i]);
        }
        lines.push_back(std::move(line));
    };
    if (headings) add(Headings());
    for (const Record& record : records.All()) {
        // Times that the kind does not use are written empty even if the record holds them, so
        // each row has all ten fields and a note ends in three empty ones.
        add({RecordKindText(record.kind), record.site,
             record.unit == kNoUnit ? std::string() : std::to_string(record.unit),
             RecordCodeText(record.codeKind, record.code), RecordTimeText(record.written), record.author,
             record.text,
             record.kind == RecordKind::Acknowledgement ? RecordTimeText(record.seen) : std::string(),
             record.kind == RecordKind::Suspension ? RecordTimeText(record.from) : std::string(),
             record.kind == RecordKind::Suspension ? RecordTimeText(record.until) : std::string()});
    }
    return lines;
}

std::vector<NewRecord> RecordFile::Read(std::string_view bytes, FieldSeparator separator) {
    // The heading line says which separator the file was written with.
    const std::size_t firstEnd = bytes.find_first_of("\r\n");
    const std::string_view first = bytes.substr(0, firstEnd);
    std::string tabHeadings;
    for (const std::string& heading : Headings()) tabHeadings += (tabHeadings.empty() ? "" : "\t") + heading;
    bool headed = false;
    // The whole line has to match. A first line that differs by one character is read as a record,
    // with the separator the caller gave.
    if (first == tabHeadings) {
        separator = FieldSeparator::Tab;
        headed = true;
    } else if (first == JoinCommaText(Headings())) {
        separator = FieldSeparator::Comma;
        headed = true;
    }
    const std::vector<Row> rows = SplitRows(bytes, separator == FieldSeparator::Tab ? '\t' : ',');
    std::vector<NewRecord> records;
    records.reserve(rows.size());
    // SplitRows returns the heading line as rows[0], so the records start at index 1 behind it.
    for (std::size_t i = headed ? 1 : 0; i < rows.size(); ++i) records.push_back(RecordOf(rows[i]));
    return records;
}

}  // namespace kelvane
