#pragma once

#include <functional>
#include <string_view>

namespace Korvel::Platform::Storage {

// Where storage reports what went wrong (the engine connects it to its log). Called on the thread that made the
// failing call. Messages name files and keys, never stored values. Without a hook, messages go to stderr.
using ErrorHook = std::function<void(std::string_view message)>;

void Report(const ErrorHook& hook, std::string_view message);

}  // namespace Korvel::Platform::Storage
