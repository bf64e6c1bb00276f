#pragma once

#include <QString>
#include <string>

namespace kelvane {

// A path as the user gave it, in the bytes the core opens: the file system's encoding on POSIX, UTF-8
// on Windows.
std::string PathBytes(const QString& path);

// A log named on the command line in the bytes the core opens: "-" is standard input.
std::string LogPathBytes(const QString& log);

}  // namespace kelvane
