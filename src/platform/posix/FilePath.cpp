/*
 * Compares two paths byte for byte, so letter case and spelling count.
 */
#include "platform/FilePath.h"

namespace kelvane {

bool SameFilePath(const std::string& a, const std::string& b) { return a == b; }

}  // namespace kelvane
