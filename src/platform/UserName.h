#pragma once

#include <string>

namespace kelvane {

// The name the operating system knows the current user by (UTF-8), for the author of a record;
// "unknown" when the system gives none.
std::string CurrentUserName();

}  // namespace kelvane
