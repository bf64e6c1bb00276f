#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/OutputFile.h"

namespace kelvane {

// Writes a whole file so that a regular file (or a new one) is replaced only once the new content is
// on disk: a temporary file beside it is written, flushed and renamed over it. Devices, pipes and
// links are written in place and never replaced.
class AtomicFileWriter {
public:
    // Writes up to size bytes to a file: the count written, or -1 with errno set.
    using WriteFunction = std::function<std::ptrdiff_t(OutputFile& out, const char* data, std::size_t size)>;

    // How a save ended.
    enum class Result { Saved, CannotCreate, WriteFailed };

    // Writes through the given function, or with the operating system's write call when it is empty.
    explicit AtomicFileWriter(WriteFunction write = {});

    // Saves bytes as the whole content of the file.
    Result Save(const std::string& fileName, std::string_view bytes) const;

private:
    // Opens (creating or emptying) the file itself and writes into it.
    Result WriteInPlace(const std::string& fileName, std::string_view bytes) const;
    // Writes every byte; false when the write function fails or writes nothing.
    bool WriteAll(OutputFile& out, std::string_view bytes) const;

    WriteFunction write_;
};

}  // namespace kelvane
