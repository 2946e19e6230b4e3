#include "platform/storage/StorageErrors.h"

#include <cstdio>

namespace Korvel::Platform::Storage {

void Report(const ErrorHook& hook, std::string_view message) {
    if (hook) {
        try {
            hook(message);
        } catch (...) {
            // A failing log must not turn a reported storage error into a crash.
        }
        return;
    }
    std::fprintf(stderr, "[storage] %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace Korvel::Platform::Storage
