/*
 * Defines the log channels as named constants that each carry a bit mask, so one member can stand
 * for several channels. Text is turned into a member by the base class through kMembers, and masks
 * are compared with a bitwise AND: ProductionAndStaging (6) & Staging (4) is 4, a match, while 6 &
 * Development (8) is 0.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Utilities {

// Where a log line belongs; `Channel` is its bit set. The combined members' bits are the OR of their parts; `All`
// does not contain `None`.
class LogChannel final : public Korvel::Utilities::KVStringEnum<LogChannel> {
public:
    using Serializable = Korvel::Utilities::SerializableStringEnum<LogChannel>;
    static constexpr std::string_view kTypeName = "LogChannel";

    static const LogChannel None;
    static const LogChannel Production;
    static const LogChannel Staging;
    static const LogChannel Development;
    static const LogChannel ProductionAndStaging;
    static const LogChannel ProductionAndDevelopment;
    static const LogChannel StagingAndDevelopment;
    static const LogChannel All;
    static const std::array<const LogChannel*, 8> kMembers;

    constexpr int32_t Channel() const { return channel; }

private:
    constexpr LogChannel(std::string_view value, int32_t channel) : KVStringEnum(value), channel(channel) {}
    int32_t channel;
};

// None has a bit of its own rather than 0, so it can be matched like the others; None & All is 1 &
// 14 = 0.
inline constexpr LogChannel LogChannel::None{"none", 1};
inline constexpr LogChannel LogChannel::Production{"production", 2};
inline constexpr LogChannel LogChannel::Staging{"staging", 4};
inline constexpr LogChannel LogChannel::Development{"development", 8};
// The value is one whole string, not a list that gets split: "production,staging" is found, but
// "staging,production" gives nullptr. The mask is 2 | 4 = 6.
inline constexpr LogChannel LogChannel::ProductionAndStaging{"production,staging", 6};
inline constexpr LogChannel LogChannel::ProductionAndDevelopment{"production,development", 10};
inline constexpr LogChannel LogChannel::StagingAndDevelopment{"staging,development", 12};
// 2 | 4 | 8 = 14. A further single channel would need the next free bit, 16, and this mask widened
// to include it.
inline constexpr LogChannel LogChannel::All{"all", 14};
inline constexpr std::array<const LogChannel*, 8> LogChannel::kMembers{&None,
                                                                       &Production,
                                                                       &Staging,
                                                                       &Development,
                                                                       &ProductionAndStaging,
                                                                       &ProductionAndDevelopment,
                                                                       &StagingAndDevelopment,
                                                                       &All};

}  // namespace Korvel::Hushling::Utilities
