#pragma once

#include <string>

namespace kelvane {

// Converts UTF-8 paths to the UTF-16 the wide Windows calls take.
class WidePath {
public:
    // The UTF-16 form of a UTF-8 path (bytes that are not UTF-8 become U+FFFD).
    static std::wstring From(const std::string& utf8);
};

}  // namespace kelvane
