// Saving a file on Windows: a temporary file made with CREATE_NEW beside the target is flushed with
// FlushFileBuffers, then ReplaceFileW puts it in the target's place (keeping the target's attributes
// and security), or MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH for a new file.
// Devices, pipes and links are written in place.
#include "platform/AtomicFileWriter.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "platform/win32/WidePath.h"

namespace kelvane {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenForWriting(const std::wstring& path, DWORD disposition) {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// A new, empty file beside the target; an empty path when none could be made.
std::wstring CreateTempBeside(const std::string& fileName, OutputFile& out) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target(WidePath::From(fileName));
    const auto stamp = static_cast<std::uint64_t>(::GetTickCount64()) ^ ::GetCurrentProcessId();
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::wstring name = L"." + target.filename().wstring() + L"." + std::to_wstring(stamp) + L"." +
                                  std::to_wstring(counter++) + L".tmp";
        const std::wstring path = (target.parent_path() / name).wstring();
        const HANDLE h = OpenForWriting(path, CREATE_NEW);
        if (h != INVALID_HANDLE_VALUE) {
            out = OutputFile(reinterpret_cast<std::intptr_t>(h));
            return path;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return {};
}

}  // namespace

AtomicFileWriter::Result AtomicFileWriter::Save(const std::string& fileName, std::string_view bytes) const {
    const std::wstring wide = WidePath::From(fileName);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Folders and links keep their identity: they are written (or refused), never replaced.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return WriteInPlace(fileName, bytes);
    }
    if (exists) {
        // A file that could not be opened for writing is not replaced behind the user's back; a device
        // or a pipe is written in place.
        const HANDLE probe = OpenForWriting(wide, OPEN_EXISTING);
        if (probe == INVALID_HANDLE_VALUE) return Result::CannotCreate;
        const bool disk = ::GetFileType(probe) == FILE_TYPE_DISK;
        ::CloseHandle(probe);
        if (!disk) return WriteInPlace(fileName, bytes);
    }
    OutputFile temp;
    const std::wstring tempPath = CreateTempBeside(fileName, temp);
    if (tempPath.empty()) return WriteInPlace(fileName, bytes);
    bool written = WriteAll(temp, bytes) && temp.Flush();
    written = temp.Close() && written;
    if (!written) {
        ::DeleteFileW(tempPath.c_str());
        return Result::WriteFailed;
    }
    const bool replaced =
        (exists && ::ReplaceFileW(wide.c_str(), tempPath.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                  nullptr, nullptr)) ||
        ::MoveFileExW(tempPath.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        ::DeleteFileW(tempPath.c_str());
        return WriteInPlace(fileName, bytes);
    }
    return Result::Saved;
}

AtomicFileWriter::Result AtomicFileWriter::WriteInPlace(const std::string& fileName,
                                                        std::string_view bytes) const {
    const std::wstring wide = WidePath::From(fileName);
    HANDLE h = OpenForWriting(wide, OPEN_EXISTING);
    if (h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_DISK) {
        // An existing disk file is emptied first, as opening with truncation would.
        ::CloseHandle(h);
        h = OpenForWriting(wide, CREATE_ALWAYS);
    } else if (h == INVALID_HANDLE_VALUE) {
        h = OpenForWriting(wide, CREATE_ALWAYS);
    }
    if (h == INVALID_HANDLE_VALUE) return Result::CannotCreate;
    OutputFile out(reinterpret_cast<std::intptr_t>(h));
    bool written = WriteAll(out, bytes);
    written = out.Close() && written;
    return written ? Result::Saved : Result::WriteFailed;
}

}  // namespace kelvane
