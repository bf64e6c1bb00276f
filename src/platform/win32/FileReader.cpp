// The file reader on Windows: CreateFileW, GetFileSizeEx, ReadFile with OVERLAPPED offsets for
// regular files (sequential reads too, from a position the reader keeps), and PeekNamedPipe to wait for
// a pipe's input in slices.
#include "platform/FileReader.h"

#include <windows.h>

#include "platform/LoadCancelled.h"
#include "platform/win32/WidePath.h"

namespace kelvane {

namespace {

constexpr DWORD kWaitSliceMs = 20;

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

[[noreturn]] void ThrowReadError(DWORD error) {
    throw Exception("Read error: Windows error " + std::to_string(error));
}

DWORD ChunkOf(std::size_t size) { return size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size); }

// Waits until a pipe holds input or has lost its writer; false when the token fired first.
bool WaitPipe(HANDLE pipe, const CancelToken* cancel) {
    for (;;) {
        if (cancel && cancel->IsCancelled()) return false;
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) return true;
        ::Sleep(kWaitSliceMs);
    }
}

// True for a name of the null device: NUL in any case, or \\.\NUL.
bool NamesNullDevice(std::string path) {
    if (path.rfind("\\\\.\\", 0) == 0) path.erase(0, 4);
    if (path.size() != 3) return false;
    for (char& c : path) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return path == "NUL";
}

}  // namespace

bool FileReader::RegularFileSize(const std::string& path, std::uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WidePath::From(path).c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return false;
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool FileReader::Open(const std::string& path, const CancelToken* cancel) {
    Close();
    openFoundNothing_ = false;
    cancel_ = cancel;
    LoadCancelled::ThrowIfCancelled(cancel_);
    HANDLE h = INVALID_HANDLE_VALUE;
    if (path == "/dev/stdin") {
        // Standard input, taken over as a handle of our own.
        const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (in == nullptr || in == INVALID_HANDLE_VALUE ||
            !::DuplicateHandle(::GetCurrentProcess(), in, ::GetCurrentProcess(), &h, 0, FALSE,
                               DUPLICATE_SAME_ACCESS)) {
            return false;
        }
    } else {
        // Others may go on writing, renaming or deleting the log while it is read. Folders fail to open
        // without FILE_FLAG_BACKUP_SEMANTICS, which is what refuses them.
        h = ::CreateFileW(WidePath::From(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            openFoundNothing_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            return false;
        }
    }
    const DWORD type = ::GetFileType(h);
    DWORD mode = 0;
    const bool console = type == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
    // The null device reads as an empty stream, as an empty file or an empty pipe does: named NUL, or
    // a character device on standard input that is not the console ("< NUL").
    const bool null = type == FILE_TYPE_CHAR && !console && (path == "/dev/stdin" || NamesNullDevice(path));
    // Text comes from files, pipes and the console; other devices (ports, printers) are no logs.
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE && !console && !null) {
        ::CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    regular_ = type == FILE_TYPE_DISK;
    console_ = console;
    LARGE_INTEGER size{};
    sizeAtOpen_ = regular_ && ::GetFileSizeEx(h, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    // Standard input may come partly read; a file opened here starts at 0.
    LARGE_INTEGER at{};
    position_ = regular_ && ::SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT)
                    ? static_cast<std::uint64_t>(at.QuadPart)
                    : 0;
    return true;
}

std::uint64_t FileReader::CurrentSize() const {
    LARGE_INTEGER size{};
    if (!regular_ || !::GetFileSizeEx(AsHandle(handle_), &size)) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

FileIdentity FileReader::Identity() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle_ == kNoHandle || !::GetFileInformationByHandle(AsHandle(handle_), &info)) return {};
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

std::size_t FileReader::Read(char* data, std::size_t size) {
    if (regular_) {
        const std::size_t got = ReadAt(position_, data, size);
        position_ += got;
        return got;
    }
    LoadCancelled::ThrowIfCancelled(cancel_);
    const HANDLE h = AsHandle(handle_);
    if (!regular_ && !console_ && !WaitPipe(h, cancel_)) throw LoadCancelled();
    DWORD got = 0;
    if (!::ReadFile(h, data, ChunkOf(size), &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer is gone
        ThrowReadError(error);
    }
    return got;
}

std::size_t FileReader::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
    LoadCancelled::ThrowIfCancelled(cancel_);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), data, ChunkOf(size), &got, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        ThrowReadError(error);
    }
    return got;
}

void FileReader::Close() {
    if (handle_ != kNoHandle) ::CloseHandle(AsHandle(handle_));
    handle_ = kNoHandle;
    regular_ = false;
    console_ = false;
    sizeAtOpen_ = 0;
    position_ = 0;
}

}  // namespace kelvane
