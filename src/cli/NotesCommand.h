#pragma once

#include <QString>
#include <cstdio>

#include "reports/ReportBuilder.h"

namespace kelvane {

// What kelvane-report notes was asked to do: write every record of the operator's record as a
// delimited file, or take such a file back into it.
struct NotesRequest {
    QString recordsFile;        // the record file
    bool recordsGiven = false;  // named with --notes: a missing file is then an error, not an empty record
    QString importFile;         // empty: write the records out
    FieldSeparator separator = FieldSeparator::Comma;
    bool headings = true;
    bool json = false;  // the records as one JSON array instead
    QString output;     // empty: standard output
};

// Writes or imports the records; returns the exit status (0 done, 1 a file could not be used). An
// imported file whose first byte (blanks aside) is '[' is read as the JSON that --json writes.
int RunNotes(const NotesRequest& request, std::FILE* out, std::FILE* err);

}  // namespace kelvane
