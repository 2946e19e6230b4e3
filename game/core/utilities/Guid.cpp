#include "game/core/utilities/Guid.h"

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
    guid.text.assign(text);
    for (char& c : guid.text)
        c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    return guid;
}

}  // namespace Korvel::Hushling::Utilities
