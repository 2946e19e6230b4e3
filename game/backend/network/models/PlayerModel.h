/*
 * Describes the backend's player, equipment, loot box and reroll answers as plain structs. A
 * Members template hands wire names with their fields to a visitor, so the quoted names, not the
 * field names, are what the JSON must match. The answers with a wallet are filled in two steps:
 * the visitor reads the raw text-to-balance map, then OnDeserialized converts it into Wallets. The
 * specialization at the end gives the reward types their names.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/backend/network/models/WalletModel.h"
#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
#include "game/core/utilities/OrderedMap.h"
#include "game/core/utilities/json/JsonEnumNames.h"

// The payloads of the backend's player and equipment answers. Absent members keep the values below.
namespace Korvel::Hushling::NetworkBackend {

template <class V>
using TextMap = Utilities::OrderedMap<std::string, V>;

// The numbers are explicit, so a kind can be added without shifting the others; it also needs a
// row in the name table at the end.
enum class RewardTypeEnum : int32_t {
    None = 0,
    Gold = 1,
    Emoji = 2,
    VacuumSkin = 3,
    CosmeticCurrency = 4,
    CharacterSkin = 5,
    Character = 6,
    Equipment = 7,
    Consumable = 8,
};

struct SocialLoginModel {
    // The player's id at the identity provider, and the provider's name.
    std::optional<std::string> Id;
    std::optional<std::string> Name;

    template <class V>
    void Members(V& v) {
        v("Id", Id);
        v("Name", Name);
    }
};

struct PlayerMatchProgressionModel {
    int32_t MatchWin = 0;
    int32_t MatchLose = 0;

    template <class V>
    void Members(V& v) {
        v("MatchWin", MatchWin);
        v("MatchLose", MatchLose);
    }
};

struct EquipmentPresetModel {
    bool IsEquipped = false;
    // The optional text tells a socket listed without a value from a socket that is not listed at
    // all.
    Utilities::OrderedMap<EquipmentSocketTypeEnum, std::optional<std::string>> EquipmentSockets;

    template <class V>
    void Members(V& v) {
        v("IsEquipped", IsEquipped);
        v("EquipmentSockets", EquipmentSockets);
    }
};

struct EquipmentModel {
    // Preset number text ("1") -> preset.
    TextMap<EquipmentPresetModel> EquipmentPresets;

    template <class V>
    void Members(V& v) {
        v("EquipmentPresets", EquipmentPresets);
    }
};

// Favourite-list number text ("1") -> item ids.
using FavoriteEquipmentsMap = TextMap<std::vector<std::string>>;

// Holds the same two parts as PlayerModel, but the first one is named EquippedEquipment on the
// wire instead of Equipments.
struct EquipEquipmentModel {
    EquipmentModel EquippedEquipment;
    FavoriteEquipmentsMap FavoriteEquipments;

    template <class V>
    void Members(V& v) {
        v("EquippedEquipment", EquippedEquipment);
        v("FavoriteEquipments", FavoriteEquipments);
    }
};

// One owned item.
struct InventoryModel {
    std::optional<std::string> ItemId;
    RewardTypeEnum Type = RewardTypeEnum::None;
    int32_t Amount = 0;

    template <class V>
    void Members(V& v) {
        v("ItemId", ItemId);
        v("Type", Type);
        v("Amount", Amount);
    }
};

using InventoryMap = TextMap<InventoryModel>;
// Tutorial group id -> the checkpoint ids finished.
using TutorialMap = TextMap<std::vector<std::string>>;

// The player as the backend keeps it.
struct PlayerModel {
    std::optional<std::string> Id;
    std::optional<std::string> Name;
    std::optional<std::vector<SocialLoginModel>> SocialLogins;
    int32_t MasterLevel = 0;
    // The raw map as read. It stays beside Wallets and does not follow later changes to the
    // converted map.
    WalletField wallet;
    // Built from "Wallet" by the post-read hook; null in a model that was never read.
    std::shared_ptr<CurrencyWallet> Wallets;
    // Empty when the answer has no progression, which differs from one with 0 wins and 0 losses.
    std::optional<PlayerMatchProgressionModel> MatchProgression;
    EquipmentModel Equipments;
    FavoriteEquipmentsMap FavoriteEquipments;
    InventoryMap InventoryItems;
    // Optional, unlike InventoryItems, so an absent member can be told from an empty map.
    std::optional<TutorialMap> Tutorials;

    template <class V>
    void Members(V& v) {
        v("Id", Id);
        v("Name", Name);
        v("SocialLogins", SocialLogins);
        v("MasterLevel", MasterLevel);
        // Visits the inner map rather than the WalletField, so balances sit directly under
        // "Wallet" with no extra level.
        v("Wallet", wallet.wallet);
        v("match_progression", MatchProgression);
        v("Equipments", Equipments);
        v("FavoriteEquipments", FavoriteEquipments);
        v("InventoryItems", InventoryItems);
        v("Tutorials", Tutorials);
    }
    // Must run after Members has filled the raw map, since Convert throws on an absent one. Each
    // run makes a new map, so a pointer copied from Wallets earlier keeps the old balances.
    void OnDeserialized() { Wallets = wallet.Convert(); }
};

// The payload of opening a loot box.
struct LootBoxResultModel {
    WalletField wallet;
    std::shared_ptr<CurrencyWallet> Wallets;
    std::optional<InventoryMap> InventoryItems;

    template <class V>
    void Members(V& v) {
        v("Wallet", wallet.wallet);
        v("InventoryItems", InventoryItems);
    }
    // A missing wallet throws here even when the items were read well, and Wallets then keeps its
    // previous value.
    void OnDeserialized() { Wallets = wallet.Convert(); }
};

// The payload of a hiding-object reroll.
struct RerollResultModel {
    WalletField wallet;
    std::shared_ptr<CurrencyWallet> Wallets;
    // No value means the answer gave no number; 0 would be a number it gave.
    std::optional<int32_t> NextRerollNumber;
    bool IsRerollSuccess = false;

    template <class V>
    void Members(V& v) {
        v("Wallet", wallet.wallet);
        v("NextRerollNumber", NextRerollNumber);
        v("IsRerollSuccess", IsRerollSuccess);
    }
    // The conversion does not look at IsRerollSuccess, so an answer reporting a failed reroll must
    // carry a wallet too.
    void OnDeserialized() { Wallets = wallet.Convert(); }
};

}  // namespace Korvel::Hushling::NetworkBackend

template <>
struct Korvel::Hushling::Json::JsonEnumNames<Korvel::Hushling::NetworkBackend::RewardTypeEnum> {
    using E = Korvel::Hushling::NetworkBackend::RewardTypeEnum;
    // The 9 must equal the number of rows: too many rows do not compile, and too few leave padding
    // entries with an empty name and the value None.
    static constexpr std::array<std::pair<std::string_view, E>, 9> kMembers{{{"None", E::None},
                                                                             {"Gold", E::Gold},
                                                                             {"Emoji", E::Emoji},
                                                                             {"VacuumSkin", E::VacuumSkin},
                                                                             {"CosmeticCurrency", E::CosmeticCurrency},
                                                                             {"CharacterSkin", E::CharacterSkin},
                                                                             {"Character", E::Character},
                                                                             {"Equipment", E::Equipment},
                                                                             {"Consumable", E::Consumable}}};
};
