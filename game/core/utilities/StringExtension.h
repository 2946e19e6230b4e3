#pragma once

#include <cstddef>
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

    // ASCII letters lower-cased, every other byte kept, so UTF-8 text stays valid and no locale is consulted.
    static constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    static std::string ToLowerAscii(std::string_view text) {
        std::string lower(text);
        for (char& c : lower)
            c = ToLowerAscii(c);
        return lower;
    }
    static constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
                return false;
        return true;
    }
};

}  // namespace Korvel::Hushling::Utilities
