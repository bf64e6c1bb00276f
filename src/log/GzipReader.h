#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class FileReader;

// Reads the text of a gzip-compressed log as the file is read: decompressed block by block, one gzip
// member after another (as concatenated .gz files are), in one sequential read. Zero bytes after the
// last member (padding) are passed over; any other bytes there count as damage, for they may be a
// member whose start is damaged.
//
// Damaged or cut-off data does not throw from Read: the text decoded up to the damage is handed out
// and then the input ends, so a reader of lines sees a file that ends there. ThrowIfDamaged then says
// what was wrong, naming the file.
class GzipReader {
public:
    // True when the first bytes of a file mark a gzip stream (1f 8b), whatever the file is called.
    static bool IsGzip(std::string_view firstBytes);

    // Decompresses what file gives from its current position, after start: the bytes already taken
    // from it (none, or those looked at to recognise the stream). fileName names the file in errors.
    GzipReader(FileReader& file, std::string start, std::string fileName);
    ~GzipReader();
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Up to size bytes of text; 0 at the end of the text or at damage. Throws as FileReader::Read does.
    std::size_t Read(char* data, std::size_t size);

    // Compressed bytes taken from the file so far, start included.
    std::uint64_t CompressedBytesRead() const { return compressedRead_; }

    // True once damage or a cut-off stream has ended the text early.
    bool Damaged() const { return !damage_.empty(); }

    // Throws "Error reading compressed file: " + the file name + what was wrong, when Damaged.
    void ThrowIfDamaged() const;

private:
    struct Stream;

    // Brings more compressed bytes in when none are waiting; false at the end of the file.
    bool FillInput();
    // At the end of a member: true when another member follows (and is begun), false when the input
    // ends, after zero bytes only, or when what follows is no member (damage).
    bool BeginNextMember();
    // Ends the text early with the reason given.
    void Fail(const std::string& reason);

    FileReader& file_;
    std::string start_;
    std::string fileName_;
    std::unique_ptr<Stream> stream_;
    std::vector<unsigned char> input_;
    std::uint64_t compressedRead_ = 0;
    bool inMember_ = true;  // a member is being decoded (the text may not end here)
    bool ended_ = false;    // no more text comes
    std::string damage_;    // what ended the text early, empty when nothing did
};

}  // namespace kelvane
