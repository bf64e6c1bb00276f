#pragma once

#include "platform/CancelToken.h"
#include "platform/Exception.h"

namespace kelvane {

// Thrown when a load is stopped through its CancelToken; whatever it was loading into is to be dropped.
class LoadCancelled : public Exception {
public:
    LoadCancelled() : Exception("Load cancelled") {}

    // Throws LoadCancelled when the token (if any) has been cancelled.
    static void ThrowIfCancelled(const CancelToken* token) {
        if (token && token->IsCancelled()) throw LoadCancelled();
    }
};

}  // namespace kelvane
