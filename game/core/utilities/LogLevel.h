/*
 * Defines the log severities as named constants, each with one bit of its own, plus a combined
 * member for all of them. The bits are flags and not a threshold: Warning (8) & Error (16) is 0,
 * so a mask of Warning alone does not take in errors.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Utilities {

// How severe a log line is; `Level` is its bit set (`All` is the OR of the four others).
class LogLevel final : public Korvel::Utilities::KVStringEnum<LogLevel> {
public:
    using Serializable = Korvel::Utilities::SerializableStringEnum<LogLevel>;
    static constexpr std::string_view kTypeName = "LogLevel";

    static const LogLevel Verbose;
    static const LogLevel Info;
    static const LogLevel Warning;
    static const LogLevel Error;
    static const LogLevel All;
    static const std::array<const LogLevel*, 5> kMembers;

    constexpr int32_t Level() const { return level; }

private:
    constexpr LogLevel(std::string_view value, int32_t level) : KVStringEnum(value), level(level) {}
    int32_t level;
};

inline constexpr LogLevel LogLevel::Verbose{"verbose", 2};
inline constexpr LogLevel LogLevel::Info{"info", 4};
inline constexpr LogLevel LogLevel::Warning{"warning", 8};
inline constexpr LogLevel LogLevel::Error{"error", 16};
// 2 | 4 | 8 | 16 = 30; a new level's bit must be added here too, and the member listed in kMembers
// for FromString to find it.
inline constexpr LogLevel LogLevel::All{"all", 30};
inline constexpr std::array<const LogLevel*, 5> LogLevel::kMembers{&Verbose, &Info, &Warning, &Error, &All};

}  // namespace Korvel::Hushling::Utilities
