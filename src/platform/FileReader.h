#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvane {

class CancelToken;

// Which file an open reader reads: the device and inode on POSIX, the volume serial number and file
// index on Windows. A log rotated away and replaced by a new file at the same path differs here.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool known = false;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A log file opened for reading through the operating system: a regular file, a pipe, a FIFO or a
// terminal. Reads wait in short slices, so a CancelToken stops them promptly.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;

    // Opens a UTF-8 path; false when it cannot be opened or is no log source (a folder, or a device
    // other than a terminal). Throws LoadCancelled when the token fires while the open waits.
    bool Open(const std::string& path, const CancelToken* cancel = nullptr);

    // Stops later reads (and waits) with LoadCancelled once the token fires; null for none.
    void SetCancel(const CancelToken* cancel) { cancel_ = cancel; }

    bool IsOpen() const { return handle_ != kNoHandle; }

    // True for a regular file: it has a size, and positioned reads work.
    bool IsRegular() const { return regular_; }

    // The size of a regular file when it was opened (0 for anything else).
    std::uint64_t SizeAtOpen() const { return sizeAtOpen_; }

    // The size of a regular file now, for following a growing log (0 for anything else).
    std::uint64_t CurrentSize() const;

    // Which file is open (known is false when the system does not tell).
    FileIdentity Identity() const;

    // True when the last Open failed because nothing is at the path (or a folder on it is missing).
    bool OpenFoundNothing() const { return openFoundNothing_; }

    // Reads up to size bytes at the current position: the count read, 0 at the end of the input.
    // Throws "Read error: ..." on failure and LoadCancelled when cancelled.
    std::size_t Read(char* data, std::size_t size);

    // Reads up to size bytes at offset of a regular file without moving the position (safe from
    // several threads at once): the count read, 0 at the end. Throws as Read does.
    std::size_t ReadAt(std::uint64_t offset, char* data, std::size_t size) const;

    // The size of the regular file at path; false when nothing readable is there or it is no regular
    // file (a pipe, a folder). Opens nothing, so a FIFO or a terminal is never waited on.
    static bool RegularFileSize(const std::string& path, std::uint64_t& size);

    // Closes the file; a closed reader can be opened again.
    void Close();

private:
    static constexpr std::intptr_t kNoHandle = -1;

    std::intptr_t handle_ = kNoHandle;  // a descriptor on POSIX, a HANDLE on Windows
    bool regular_ = false;
    bool console_ = false;  // a Windows console: read with ReadFile, no pipe peeking
    std::uint64_t sizeAtOpen_ = 0;
    // Where the next sequential read of a regular file starts, on Windows: positioned reads there move
    // the system's file pointer, so the reader keeps its own.
    std::uint64_t position_ = 0;
    const CancelToken* cancel_ = nullptr;
    bool openFoundNothing_ = false;
};

}  // namespace kelvane
