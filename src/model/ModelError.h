#pragma once

#include <string>

#include "platform/Exception.h"

namespace kelvane {

// Refuses an index outside a list of the model, with the message the model's lists give for it.
[[noreturn]] inline void ThrowListIndex(int index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace kelvane
