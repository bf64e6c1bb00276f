// Files open for writing on POSIX systems: write, fsync and close on a descriptor.
#include "platform/OutputFile.h"

#include <unistd.h>

namespace kelvane {

std::ptrdiff_t OutputFile::WriteSome(const char* data, std::size_t size) {
    return ::write(static_cast<int>(handle_), data, size);
}

bool OutputFile::Flush() { return ::fsync(static_cast<int>(handle_)) == 0; }

bool OutputFile::Close() {
    if (handle_ == kNoHandle) return true;
    const bool closed = ::close(static_cast<int>(handle_)) == 0;
    handle_ = kNoHandle;
    return closed;
}

}  // namespace kelvane
