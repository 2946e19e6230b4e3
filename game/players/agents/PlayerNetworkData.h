#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/core/utilities/Guid.h"
#include "game/match/protocol/BaseNetworkData.h"
#include "game/stage/boosters/BoosterType.h"

// The records a player agent sends: its instantiation data and the arguments of its remote calls. Each is JSON
// with "$type" first and is read back only as its own type.
namespace Korvel::Hushling::Network {

// A loadout as it travels inside a record: the seven socket ids (null when empty) and the favourites.
struct EquipmentPresetRecord {
    static constexpr std::string_view kTypeName = "Korvel.Generic.NetworkBackend.PlayerEquipmentData";
    std::optional<std::string> WeaponId, HatId, UpperBodyId, LowerBodyId, HiderBoosterId, SeekerBoosterId,
        CatchingEffectId;
    std::vector<std::string> FavoriteIds;

    static EquipmentPresetRecord From(const Generic::NetworkBackend::PlayerEquipmentData& data);
    Generic::NetworkBackend::PlayerEquipmentData ToData() const;

    template <class V>
    void Members(V& v) {
        v("WeaponId", WeaponId);
        v("HatId", HatId);
        v("UpperBodyId", UpperBodyId);
        v("LowerBodyId", LowerBodyId);
        v("HiderBoosterId", HiderBoosterId);
        v("SeekerBoosterId", SeekerBoosterId);
        v("CatchingEffectId", CatchingEffectId);
        v("FavoriteIds", FavoriteIds);
    }
};

// The uses of one booster its owner has for the match (the inventory's amount capped by the use limit). Every
// client counts the player's uses from it, so every client applies the same guard.
struct BoosterAmountRecord {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Network.BoosterAmountData";
    std::string BoosterId;
    int Amount = 0;

    template <class V>
    void Members(V& v) {
        v("BoosterId", BoosterId);
        v("Amount", Amount);
    }
};

// The agent's instantiation data, and the argument of the equipment change call.
class InstantiatePlayerData final : public GameMode::BaseNetworkData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Network.InstantiatePlayerData";

    InstantiatePlayerData() = default;
    InstantiatePlayerData(std::string playerId, std::string playerName,
                          const Generic::NetworkBackend::PlayerEquipmentData& preset);

    std::string PlayerId;
    std::string PlayerName;
    EquipmentPresetRecord PlayerEquipmentPreset;
    std::vector<BoosterAmountRecord> BoosterAmounts;

    Generic::NetworkBackend::PlayerEquipmentData EquipmentData() const { return PlayerEquipmentPreset.ToData(); }

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    // Nothing (logged) for a text that is no JSON, another type, an empty player id or a bad GUID.
    static std::optional<InstantiatePlayerData> Read(std::string_view text);

    template <class V>
    void Members(V& v) {
        BaseNetworkData::Members(v);
        v("PlayerId", PlayerId);
        v("PlayerName", PlayerName);
        v("PlayerEquipmentPreset", PlayerEquipmentPreset);
        v("BoosterAmounts", BoosterAmounts);
    }
};

// A booster effect switched on or off on this player.
class BoosterEffectActionData final : public GameMode::BaseNetworkData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Network.BoosterEffectActionData";

    BoosterEffectActionData() = default;
    BoosterEffectActionData(bool isActive, const Booster::BoosterType* type, Utilities::Guid boosterActionId);

    bool IsActive = false;
    Booster::BoosterType::Serializable Type;
    Utilities::Guid BoosterActionId;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    // Nothing (logged) for a text that is no JSON, another type, a booster type outside the enumeration or a bad
    // GUID.
    static std::optional<BoosterEffectActionData> Read(std::string_view text);

    template <class V>
    void Members(V& v) {
        BaseNetworkData::Members(v);
        v("IsActive", IsActive);
        v("Type", Type);
        v("BoosterActionId", BoosterActionId);
    }
};

// A scanner area entered (IsActive) or left, and how long the warning sign stays.
class ActiveWarningSignActionData final : public GameMode::BaseNetworkData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Network.ActiveWarningSignActionData";

    ActiveWarningSignActionData() = default;
    ActiveWarningSignActionData(bool isActive, float timeout);

    bool IsActive = false;
    float Timeout = 0;  // seconds

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    // Nothing (logged) for a text that is no JSON, another type or a time-out that is negative.
    static std::optional<ActiveWarningSignActionData> Read(std::string_view text);

    template <class V>
    void Members(V& v) {
        BaseNetworkData::Members(v);
        v("IsActive", IsActive);
        v("Timeout", Timeout);
    }
};

}  // namespace Korvel::Hushling::Network
