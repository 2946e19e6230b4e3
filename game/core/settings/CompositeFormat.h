#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace Korvel::Hushling::Localization {

// One argument of a composite format: text is inserted as it is, numbers may carry a format ("{0:n0}").
using FormatArgument = std::variant<std::string, int64_t>;

// Composite formatting in the invariant culture: "{index[,alignment][:format]}" items, "{{" and "}}" for literal
// braces. An index without an argument, a stray "{" or "}", or an unknown number format fails the whole format
// (false, the reason in `error`, `out` untouched). Arguments are inserted as text and never read as a format.
// Number formats: "n"/"N" (group separators, default 2 decimals), "d"/"D" (minimum digits), "f"/"F" (fixed
// decimals, default 2); a text argument ignores its format.
class CompositeFormat {
public:
    static bool Format(std::string_view format, std::span<const FormatArgument> arguments, std::string& out,
                       std::string& error);
    static bool Format(std::string_view format, std::span<const std::string> arguments, std::string& out,
                       std::string& error);
    // "1,234,567" and "-1,234,567": the integer with group separators, no decimals.
    static std::string GroupedInteger(int64_t value);
};

}  // namespace Korvel::Hushling::Localization
