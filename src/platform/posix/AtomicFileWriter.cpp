// Saving a file on POSIX systems: lstat tells regular files from devices, pipes and links; a temporary
// file made with O_EXCL beside the target is fsynced and renamed over it, then the folder is synced.
#include "platform/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>

namespace kelvane {

namespace {

// A new, empty file beside the target that will be renamed over it; not open when none could be made.
struct TempFile {
    OutputFile file;
    std::string path;
};

void CreateTempBeside(const std::string& fileName, TempFile& temp) {
    const std::filesystem::path target(fileName);
    const std::string base = target.filename().string();
    // Names need only be unlikely to clash: O_EXCL settles any clash that happens.
    const auto clock =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937_64 random(clock ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string name = "." + base + ".";
        for (int i = 0; i < 8; ++i) name.push_back(kDigits[pick(random)]);
        name += ".tmp";
        temp.path = (target.parent_path() / name).string();
        // 0666 lets the umask decide the mode of a new report, as a direct create would.
        const int fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            temp.file = OutputFile(fd);
            return;
        }
        if (errno != EEXIST) break;
    }
}

// Makes a completed rename durable; a folder that cannot be synced costs nothing but durability.
void SyncFolderOf(const std::string& fileName) {
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFileWriter::Result AtomicFileWriter::Save(const std::string& fileName, std::string_view bytes) const {
    struct stat info {};
    const bool exists = ::lstat(fileName.c_str(), &info) == 0;
    // Devices, pipes and symbolic links keep their identity: they are written, never replaced.
    if (exists && !S_ISREG(info.st_mode)) return WriteInPlace(fileName, bytes);
    // A file that could not be opened for writing is not replaced behind the user's back.
    if (exists) {
        const int probe = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) return Result::CannotCreate;
        ::close(probe);
    }

    TempFile temp;
    CreateTempBeside(fileName, temp);
    // No room beside the target (say a read-only folder holding a writable file).
    if (!temp.file.IsOpen()) return WriteInPlace(fileName, bytes);
    if (exists) {
        const int fd = static_cast<int>(temp.file.Handle());
        // Keep the replaced file's owner where allowed, and its permission bits.
        if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Not allowed for another user's file; the content matters more than the owner.
        }
        ::fchmod(fd, info.st_mode & 07777);
    }
    bool written = WriteAll(temp.file, bytes) && temp.file.Flush();
    written = temp.file.Close() && written;
    if (!written) {
        ::unlink(temp.path.c_str());
        return Result::WriteFailed;
    }
    if (::rename(temp.path.c_str(), fileName.c_str()) != 0) {
        // The folder refuses the replacement (a sticky folder, say): write the target itself.
        ::unlink(temp.path.c_str());
        return WriteInPlace(fileName, bytes);
    }
    SyncFolderOf(fileName);
    return Result::Saved;
}

AtomicFileWriter::Result AtomicFileWriter::WriteInPlace(const std::string& fileName,
                                                        std::string_view bytes) const {
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return Result::CannotCreate;
    OutputFile out(fd);
    bool written = WriteAll(out, bytes);
    written = out.Close() && written;
    return written ? Result::Saved : Result::WriteFailed;
}

}  // namespace kelvane
