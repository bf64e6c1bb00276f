/*
 * Decompresses a gzip file piece by piece through zlib, treating several members in a row as one
 * text. Read asks FillInput for compressed bytes and BeginNextMember for the next member whenever
 * one has ended. Damage does not throw from Read: it ends the data early, and the caller learns of
 * it by calling ThrowIfDamaged afterwards.
 */
#include "log/GzipReader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/Exception.h"
#include "platform/FileReader.h"

namespace kelvane {

namespace {

constexpr std::size_t kInputBlock = 64u << 10;

}  // namespace

struct GzipReader::Stream {
    z_stream z{};
    bool initialised = false;
};

// The casts matter where char is signed: 0x8b would otherwise compare as a negative number.
bool GzipReader::IsGzip(std::string_view firstBytes) {
    return firstBytes.size() >= 2 && static_cast<unsigned char>(firstBytes[0]) == 0x1f &&
           static_cast<unsigned char>(firstBytes[1]) == 0x8b;
}

// start holds bytes already taken from the file. input_ is made at least that large so that
// FillInput can copy them in one go, which requires start_ to be declared before input_.
GzipReader::GzipReader(FileReader& file, std::string start, std::string fileName)
    : file_(file),
      start_(std::move(start)),
      fileName_(std::move(fileName)),
      stream_(std::make_unique<Stream>()),
      input_(std::max(kInputBlock, start_.size())) {
    // 16 added to zlib's windowBits: a gzip header and trailer around the deflate data, checked.
    if (inflateInit2(&stream_->z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    stream_->initialised = true;
}

GzipReader::~GzipReader() {
    if (stream_->initialised) inflateEnd(&stream_->z);
}

// Refills only when zlib has used up its input, so unread bytes are not overwritten. False means
// the file has no more bytes.
bool GzipReader::FillInput() {
    z_stream& z = stream_->z;
    if (z.avail_in > 0) return true;
    std::size_t n = 0;
    if (!start_.empty()) {
        n = start_.size();
        std::memcpy(input_.data(), start_.data(), n);
        start_.clear();
    } else {
        n = file_.Read(reinterpret_cast<char*>(input_.data()), input_.size());
    }
    if (n == 0) return false;
    compressedRead_ += n;
    z.next_in = input_.data();
    z.avail_in = static_cast<uInt>(n);
    return true;
}

bool GzipReader::BeginNextMember() {
    z_stream& z = stream_->z;
    if (z.avail_in == 0 && !FillInput()) return false;
    if (z.avail_in == 1) {
        // Whether a member follows shows in two bytes: read on after the one at hand.
        input_[0] = *z.next_in;
        const std::size_t n = file_.Read(reinterpret_cast<char*>(input_.data()) + 1, input_.size() - 1);
        compressedRead_ += n;
        z.next_in = input_.data();
        z.avail_in = static_cast<uInt>(1 + n);
    }
    if (z.avail_in >= 2 && IsGzip(std::string_view(reinterpret_cast<const char*>(z.next_in), 2))) {
        // Readies the same zlib stream for another member without allocating it again.
        inflateReset(&z);
        inMember_ = true;
        return true;
    }
    // No member follows. Zero bytes (padding to a block size) are passed over; anything else may be
    // a member whose start is damaged, and the user is told rather than losing its text unseen.
    for (;;) {
        // Each block must be all zeros until the file ends. A first byte other than zero, even
        // after padding, is reported as damage.
        const bool zeros =
            std::all_of(z.next_in, z.next_in + z.avail_in, [](unsigned char c) { return c == 0; });
        z.avail_in = 0;
        if (!zeros) {
            Fail("the data is damaged (unknown data after the compressed data)");
            return false;
        }
        if (!FillInput()) return false;
    }
}

std::size_t GzipReader::Read(char* data, std::size_t size) {
    if (ended_ || size == 0) return 0;
    z_stream& z = stream_->z;
    const uInt want = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
    z.next_out = reinterpret_cast<Bytef*>(data);
    z.avail_out = want;
    // Goes on until at least one byte is produced, since a header or an empty member yields none
    // and returning 0 would look like the end.
    while (z.avail_out == want && !ended_) {
        if (!inMember_ && !BeginNextMember()) {
            ended_ = true;
            break;
        }
        if (z.avail_in == 0 && !FillInput()) {
            Fail("the data ends part way");
            break;
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            inMember_ = false;
        } else if (rc == Z_MEM_ERROR) {
            // Z_BUF_ERROR with no input left only means that inflate needs more bytes, so the loop
            // refills and tries again.
            throw std::bad_alloc();
        } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0)) {
            Fail(std::string("the data is damaged (") + (z.msg ? z.msg : "unreadable") + ")");
        }
    }
    // Bytes produced before damage was found are still returned: with 4096 wanted and 1000 of them
    // unfilled, the result is 3096. The next call returns 0.
    return want - z.avail_out;
}

void GzipReader::Fail(const std::string& reason) {
    damage_ = reason;
    ended_ = true;
}

void GzipReader::ThrowIfDamaged() const {
    if (Damaged()) throw Exception("Error reading compressed file: " + fileName_ + ": " + damage_);
}

}  // namespace kelvane
