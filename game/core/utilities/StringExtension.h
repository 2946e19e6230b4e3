#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Korvel::Platform::Storage {
class Clipboard;
}

namespace Korvel::Hushling::Utilities {

class StringExtension {
public:
    // "" when `value` is empty; otherwise `paths` joined as a file path ("a/b/c"; a part starting with "/" starts
    // over, empty parts are skipped). Callers pass the significant part both as `value` and as the last path, so
    // that a missing name yields no path at all.
    static std::string PathCombine(std::string_view value, std::initializer_list<std::string_view> paths);
    // Puts `text` on the current runtime's clipboard.
    static void CopyToClipboard(std::string_view text);
    // The current runtime's clipboard (one per runtime).
    static Platform::Storage::Clipboard& Clipboard();
};

}  // namespace Korvel::Hushling::Utilities
