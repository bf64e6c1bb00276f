#pragma once

// Gzip data made in the tests from plain text with zlib, and zlib's own reading of such data, so that
// compressed fixtures need not be kept beside the plain ones.

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::test {

// The text as one gzip member, at a zlib compression level (0 stores the text uncompressed).
inline std::string GzipMember(std::string_view text, int level = Z_DEFAULT_COMPRESSION) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// The text as gzip data of one member per piece, the pieces cut at the given offsets in order (as
// concatenated .gz files are).
inline std::string Gzip(std::string_view text, const std::vector<std::size_t>& cuts = {},
                        int level = Z_DEFAULT_COMPRESSION) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        if (cut < from || cut > text.size()) throw std::runtime_error("cuts out of order");
        out += GzipMember(text.substr(from, cut - from), level);
        from = cut;
    }
    return out + GzipMember(text.substr(from), level);
}

// What zlib makes of the first gzip member of data in one call with room for everything: the text it
// decodes before any damage or the end of the data.
inline std::string DecodedText(std::string_view data) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
    std::string out(data.size() * 1100 + 4096, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

}  // namespace kelvane::test
