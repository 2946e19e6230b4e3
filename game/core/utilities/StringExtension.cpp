/*
 * Joins path parts into one string and reaches the clipboard that belongs to the current runtime,
 * throwing when there is none.
 */
#include "game/core/utilities/StringExtension.h"

#include <stdexcept>

#include "platform/engine/Runtime.h"
#include "platform/storage/Clipboard.h"

namespace Korvel::Hushling::Utilities {

std::string StringExtension::PathCombine(std::string_view value, std::initializer_list<std::string_view> paths) {
    // `value` is only a gate: its text enters the result only if it is also among `paths`.
    if (value.empty())
        return {};
    std::string combined;
    for (std::string_view part : paths) {
        if (part.empty())
            continue;
        // Parts "a", "/b", "c" give "a", then "/b" (the earlier text is dropped), then "/b/c".
        if (part.front() == '/' || combined.empty()) {
            combined.assign(part);
        } else {
            if (combined.back() != '/')
                combined += '/';
            combined += part;
        }
    }
    return combined;
}

void StringExtension::CopyToClipboard(std::string_view text) {
    Clipboard().SetText(text);
}

Platform::Storage::Clipboard& StringExtension::Clipboard() {
    auto* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        throw std::logic_error("the clipboard needs a current runtime");
    return runtime->Extension<Platform::Storage::Clipboard>();
}

}  // namespace Korvel::Hushling::Utilities
