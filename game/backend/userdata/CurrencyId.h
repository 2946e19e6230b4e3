/*
 * Defines the wallet currencies as five named string constants instead of a plain enum. The
 * private constructor keeps other code from making new values out of strings, and kMembers lists
 * the five by pointer. PlayerWallet keys its map by the address of a constant, so callers pass
 * these objects themselves.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Currency {

// The wallet currencies. Values are the backend's wallet keys and also the localization keys of their names.
class CurrencyId final : public ::Korvel::Utilities::KVStringEnum<CurrencyId> {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<CurrencyId>;
    static constexpr std::string_view kTypeName = "CurrencyId";

    static const CurrencyId Gold;
    static const CurrencyId Gem;
    static const CurrencyId CharacterTicket;
    static const CurrencyId WeaponTicket;
    static const CurrencyId Guarantee;
    static const std::array<const CurrencyId*, 5> kMembers;

    constexpr std::string_view Localizationkey() const { return Value(); }

private:
    constexpr explicit CurrencyId(std::string_view value) : KVStringEnum(value) {}
};

// Defined after the class because CurrencyId is incomplete inside its own body; inline gives each
// constant one address in the whole program.
inline constexpr CurrencyId CurrencyId::Gold{"Gold"};
inline constexpr CurrencyId CurrencyId::Gem{"Gem"};
inline constexpr CurrencyId CurrencyId::CharacterTicket{"CharacterTicket"};
inline constexpr CurrencyId CurrencyId::WeaponTicket{"WeaponTicket"};
inline constexpr CurrencyId CurrencyId::Guarantee{"Guarantee"};
inline constexpr std::array<const CurrencyId*, 5> CurrencyId::kMembers{&Gold, &Gem, &CharacterTicket, &WeaponTicket,
                                                                       &Guarantee};

}  // namespace Korvel::Hushling::Currency
