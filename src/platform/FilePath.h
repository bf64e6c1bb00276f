#pragma once

#include <string>

namespace kelvane {

// Whether two UTF-8 paths, as a user gave them, name the same file the way the file system compares
// names: byte for byte on POSIX; on Windows without regard to case (as NTFS compares, by the system's
// ordinal case mapping) and with '/' and '\' alike. Neither path is resolved: "a\..\b" and "b" differ.
bool SameFilePath(const std::string& a, const std::string& b);

}  // namespace kelvane
