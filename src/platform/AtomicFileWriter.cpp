/*
 * Chooses the write function and repeats it until a whole buffer is out, carrying on after a
 * partial write.
 */
#include "platform/AtomicFileWriter.h"

#include <cerrno>
#include <utility>

namespace kelvane {

// What every platform shares; Save and WriteInPlace live with each platform's calls.

AtomicFileWriter::AtomicFileWriter(WriteFunction write) : write_(std::move(write)) {
    if (!write_)
        write_ = [](OutputFile& out, const char* data, std::size_t size) {
            return out.WriteSome(data, size);
        };
}

bool AtomicFileWriter::WriteAll(OutputFile& out, std::string_view bytes) const {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::ptrdiff_t n = write_(out, data, left);
        // An interrupted call wrote nothing, so the same bytes are offered again.
        if (n < 0 && errno == EINTR) continue;
        // Zero fails as well: retrying without progress might never end.
        if (n <= 0) return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace kelvane
