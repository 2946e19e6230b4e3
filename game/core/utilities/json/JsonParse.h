#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Hushling::Json {

// Bounds on documents from outside (peers, downloads, the backend). The parser itself keeps no stack of ours, but
// readers recurse per level, so depth is bounded before parsing.
struct ParseLimits {
    size_t maxDepth = 64;
    size_t maxLength = 8u << 20;  // bytes
};

// Checks the text's nesting depth and length without parsing it; the reason when a limit is exceeded.
std::optional<std::string> CheckLimits(std::string_view text, const ParseLimits& limits = {});

// Parses `text` into `out` (replaced only on success). False with the reason in `error` for text that is too
// long, too deep, or no JSON (truncated, trailing text, invalid UTF-8, numbers beyond the double range).
template <class Json>
bool TryParse(std::string_view text, Json& out, std::string& error, const ParseLimits& limits = {}) {
    if (auto refused = CheckLimits(text, limits)) {
        error = *refused;
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace Korvel::Hushling::Json
