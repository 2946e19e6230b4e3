/*
 * Scans the bytes once, tracking only strings and bracket depth, so TryParse can refuse text
 * before the parser builds anything.
 */
#include "game/core/utilities/json/JsonParse.h"

namespace Korvel::Hushling::Json {

std::optional<std::string> CheckLimits(std::string_view text, const ParseLimits& limits) {
    if (text.size() > limits.maxLength)
        return "the text is longer than " + std::to_string(limits.maxLength) + " bytes";
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // An escape covers one character: in "\\" the second backslash clears the flag, so the
            // next quote closes the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limits.maxDepth)
                return "the text nests deeper than " + std::to_string(limits.maxDepth) + " levels";
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Bracket kinds are not matched here; TryParse leaves malformed text for the parser to
            // reject.
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace Korvel::Hushling::Json
