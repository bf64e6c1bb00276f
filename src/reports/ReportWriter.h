#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/AtomicFileWriter.h"
#include "reports/ReportBuilder.h"

namespace kelvane {

// The bytes of a report file: every line followed by CR LF, the last one too; no lines, no bytes.
std::string ReportFileBytes(const ReportLines& lines);

// Saves report files. A regular file (or a new one) is replaced only once the whole report is on
// disk, so a failed save leaves the previous file as it was; devices, pipes and links are written
// in place. Failures throw "Cannot create file <name>" or "Stream write error".
class ReportWriter {
public:
    // Writes up to size bytes to an open file: the count written, or -1 with errno set.
    using WriteFunction = AtomicFileWriter::WriteFunction;

    // Writes with the operating system's write call.
    ReportWriter();
    // Writes through the given function (tests use it to make a write fail midway).
    explicit ReportWriter(WriteFunction write);

    // Saves the lines of a report as its file bytes.
    void Save(const std::string& fileName, const ReportLines& lines) const;
    // Saves bytes as the whole content of the file.
    void Save(const std::string& fileName, std::string_view bytes) const;

private:
    AtomicFileWriter writer_;
};

}  // namespace kelvane
