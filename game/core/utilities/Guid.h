#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Hushling::Utilities {

// A GUID as the game carries it: 36 hexadecimal characters with hyphens, kept in lower case. The empty GUID (all
// zeros) by default.
class Guid {
public:
    Guid() = default;

    // A fresh random (version 4) GUID from the operating system's random source.
    static Guid NewGuid();
    // nullopt unless `text` is 36 hexadecimal characters with hyphens at 8, 13, 18 and 23 (either case).
    static std::optional<Guid> Parse(std::string_view text);

    static constexpr std::string_view kEmpty = "00000000-0000-0000-0000-000000000000";
    bool IsEmpty() const { return text == kEmpty; }
    const std::string& ToString() const { return text; }

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;

private:
    std::string text{kEmpty};
};

}  // namespace Korvel::Hushling::Utilities

template <>
struct std::hash<Korvel::Hushling::Utilities::Guid> {
    size_t operator()(const Korvel::Hushling::Utilities::Guid& guid) const {
        return std::hash<std::string>{}(guid.ToString());
    }
};
