#pragma once

#include <string_view>
#include <vector>

#include "reports/ReportBuilder.h"
#include "store/Records.h"

namespace kelvane {

// The record as a delimited file, in the conventions of the reports (comma text or tabs, a heading
// line, CR LF after every line), and back. Columns: Kind, Site, Unit, Code, Written, Author, Text,
// Seen, From, Until; times "YYYY-MM-DD HH:MM:SS", empty for none. A text holding a line break, or in
// Tab mode a tab or a leading double quote, is quoted as comma text quotes it, so every text comes
// back as it was written.
class RecordFile {
public:
    static constexpr int kColumnCount = 10;

    // The heading line's fields.
    static const StringList& Headings();

    // The lines of a file of the records, oldest first.
    static ReportLines Lines(const RecordSet& records, FieldSeparator separator, bool headings);

    // The records of a file's bytes, in order. A first line that is a heading line is skipped (and
    // says which separator the file uses, whatever separator is given). Throws Exception naming the
    // line of the first row that is not a record ("line 7: the time written '...' is not a time").
    static std::vector<NewRecord> Read(std::string_view bytes, FieldSeparator separator);
};

}  // namespace kelvane
