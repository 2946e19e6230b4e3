#pragma once

#include <span>
#include <type_traits>
#include <vector>

namespace Korvel::Hushling::Utilities {

struct EnumUtility {
    // For a flag enumeration: every defined value (in `defined`, the declaration order) other than `flags` itself
    // that `flags` contains as a flag (a defined 0 is always contained); when none qualifies, `flags` alone. C++
    // cannot list an enumeration's values, so the caller passes them.
    template <class T>
    static std::vector<T> ConvertMultipleEnumToArray(T flags, std::span<const T> defined) {
        static_assert(std::is_enum_v<T>);
        using U = std::underlying_type_t<T>;
        std::vector<T> parts;
        for (T value : defined) {
            if (value != flags && (static_cast<U>(flags) & static_cast<U>(value)) == static_cast<U>(value))
                parts.push_back(value);
        }
        if (parts.empty())
            parts.push_back(flags);
        return parts;
    }
};

}  // namespace Korvel::Hushling::Utilities
