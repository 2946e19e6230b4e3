#pragma once

#include <string_view>

#include "game/core/utilities/KVStringEnum.h"

namespace Korvel::Hushling::Utilities {

struct KVStringEnumExtension {
    // True when `predicate(member, value)` holds for a member of T (in Members order, stopping at the first).
    template <Korvel::Utilities::StringEnumeration T, class Predicate>
    static bool IsMember(std::string_view value, Predicate&& predicate) {
        for (const T* member : T::Members()) {
            if (predicate(*member, value))
                return true;
        }
        return false;
    }
};

}  // namespace Korvel::Hushling::Utilities
