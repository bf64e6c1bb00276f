// Files open for writing on Windows: WriteFile, FlushFileBuffers and CloseHandle on a HANDLE.
#include "platform/OutputFile.h"

#include <windows.h>

#include <cerrno>

namespace kelvane {

std::ptrdiff_t OutputFile::WriteSome(const char* data, std::size_t size) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &written, nullptr)) {
        errno = EIO;
        return -1;
    }
    return static_cast<std::ptrdiff_t>(written);
}

bool OutputFile::Flush() {
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    // Only disk files have buffers to flush; a device or pipe has nothing to put on disk.
    return ::GetFileType(h) != FILE_TYPE_DISK || ::FlushFileBuffers(h);
}

bool OutputFile::Close() {
    if (handle_ == kNoHandle) return true;
    const bool closed = ::CloseHandle(reinterpret_cast<HANDLE>(handle_)) != 0;
    handle_ = kNoHandle;
    return closed;
}

}  // namespace kelvane
