/*
 * Makes and parses GUIDs; parsed text is lower-cased because equality, order and hash work on the
 * raw characters, so "AB..." must equal "ab...".
 */
#include "game/core/utilities/Guid.h"

#include "game/core/utilities/StringExtension.h"

#include "platform/engine/Random.h"

namespace Korvel::Hushling::Utilities {

Guid Guid::NewGuid() {
    Guid guid;
    guid.text = Engine::NewGuid();
    return guid;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    if (!Engine::IsGuid(text))
        return std::nullopt;
    Guid guid;
    guid.text = StringExtension::ToLowerAscii(text);
    return guid;
}

}  // namespace Korvel::Hushling::Utilities
