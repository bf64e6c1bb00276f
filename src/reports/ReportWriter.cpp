/*
 * Turns the lines of a report into the bytes of its file and saves them through writer_, whose
 * failure results become exceptions; the Save taking lines only builds the bytes and leaves the
 * rest to the other.
 */
#include "reports/ReportWriter.h"

#include <utility>

#include "platform/Exception.h"

namespace kelvane {

std::string ReportFileBytes(const ReportLines& lines) {
    std::size_t size = 0;
    // The 2 is the CR LF after each line: "ab" and "" together reserve 6 bytes.
    for (const std::string& line : lines) size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

ReportWriter::ReportWriter() = default;

ReportWriter::ReportWriter(WriteFunction write) : writer_(std::move(write)) {}

void ReportWriter::Save(const std::string& fileName, const ReportLines& lines) const {
    Save(fileName, ReportFileBytes(lines));
}

void ReportWriter::Save(const std::string& fileName, std::string_view bytes) const {
    switch (writer_.Save(fileName, bytes)) {
        case AtomicFileWriter::Result::Saved:
            return;
        case AtomicFileWriter::Result::CannotCreate:
            throw Exception("Cannot create file " + fileName);
        case AtomicFileWriter::Result::WriteFailed:
            throw Exception("Stream write error");
    }
}

}  // namespace kelvane
