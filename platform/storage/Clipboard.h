#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace Korvel::Platform::Storage {

// The clipboard for runs without a window system: text put here can be read back by the same process (tests,
// the developer tools), and nothing leaves the process. Thread-safe.
class Clipboard {
public:
    void SetText(std::string_view text);
    std::string GetText() const;
    bool HasText() const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::string text;
};

}  // namespace Korvel::Platform::Storage
