#pragma once

#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/network/models/PlayerModel.h"
#include "game/backend/userdata/EquipmentSocketTypeEnum.h"

namespace Korvel::Hushling::GameData {
class IEquipmentData;
}

namespace Korvel::Generic::NetworkBackend {

using Hushling::NetworkBackend::EquipmentSocketTypeEnum;

// One player's loadout as ids: the item in each socket (none or "" when empty) and the favourite item ids. The
// signed-in player's copy is filled from the backend's preset "1" and favourites list "1"; screens work on clones.
class PlayerEquipmentData {
public:
    using Id = std::optional<std::string>;

    static constexpr std::string_view DefaultEquipmentPresetNumber = "1";
    static constexpr std::string_view DefaultFavoriteNumber = "1";
    static constexpr const std::array<EquipmentSocketTypeEnum, 7>& AllEquipmentSocketTypes =
        Hushling::NetworkBackend::kAllEquipmentSocketTypes;

    PlayerEquipmentData() : FavoriteIds(std::make_shared<std::vector<std::string>>()) {}
    // Keeps the list object itself (shared with the caller), not a copy.
    PlayerEquipmentData(Id weaponId, Id hatId, Id upperBodyId, Id lowerBodyId, Id hiderBoosterId, Id seekerBoosterId,
                        Id catchingEffectId, std::shared_ptr<std::vector<std::string>> favoriteIds);
    explicit PlayerEquipmentData(const Hushling::NetworkBackend::PlayerModel& model);

    const Id& WeaponId() const { return ids[0]; }
    const Id& HatId() const { return ids[1]; }
    const Id& UpperBodyId() const { return ids[2]; }
    const Id& LowerBodyId() const { return ids[3]; }
    const Id& HiderBoosterId() const { return ids[4]; }
    const Id& SeekerBoosterId() const { return ids[5]; }
    const Id& CatchingEffectId() const { return ids[6]; }
    // Never null.
    const std::shared_ptr<std::vector<std::string>>& FavoriteIdsList() const { return FavoriteIds; }
    const std::vector<std::string>& FavoriteIdsValues() const { return *FavoriteIds; }

    void SetWeaponId(Id id) { ids[0] = std::move(id); }
    void SetHatId(Id id) { ids[1] = std::move(id); }
    void SetUpperBodyId(Id id) { ids[2] = std::move(id); }
    void SetLowerBodyId(Id id) { ids[3] = std::move(id); }
    void SetHiderBoosterId(Id id) { ids[4] = std::move(id); }
    void SetSeekerBoosterId(Id id) { ids[5] = std::move(id); }
    void SetCatchingEffectId(Id id) { ids[6] = std::move(id); }
    // Replaces the list object; a null list becomes an empty one.
    void SetFavoriteIds(std::shared_ptr<std::vector<std::string>> list);

    void SetData(const Hushling::NetworkBackend::PlayerModel& model);
    // Takes preset "1" (sockets it lists; the others keep their ids) and favourites list "1" (an empty list when
    // absent). Without preset "1" nothing changes and an error is logged.
    void SetData(const Hushling::NetworkBackend::EquipmentModel& equipment,
                 const Hushling::NetworkBackend::FavoriteEquipmentsMap& favorites);
    // A value outside the sockets changes nothing.
    void SetData(EquipmentSocketTypeEnum socket, Id id);

    // None for a value outside the sockets.
    Id GetEquipmentId(EquipmentSocketTypeEnum socket) const;
    // The catalogue record of the socket's item; nullptr for an empty socket, an unknown item or no game data.
    std::shared_ptr<const Hushling::GameData::IEquipmentData> GetEquipmentData(EquipmentSocketTypeEnum socket) const;
    // The first socket (number order, the given one included) holding the item the given socket's item pairs with.
    bool TryGetPairedWithEquipment(EquipmentSocketTypeEnum socket, std::string& pairedEquipmentId,
                                   EquipmentSocketTypeEnum& pairedSocketType) const;
    // Socket -> the target's id, for each socket whose id differs from the target's; true when any does.
    bool TryGetDifferentSocketsFromTarget(const PlayerEquipmentData& target,
                                          std::map<EquipmentSocketTypeEnum, Id>& different) const;
    // Length or any position differs (order counts).
    bool IsFavoriteEquipmentsDifferent(const PlayerEquipmentData& target) const;

    std::string GetInfo() const;
    // A new object with the same ids and a new favourites list.
    PlayerEquipmentData Clone() const;
    // Copies the ids and refills this object's own favourites list.
    void CopyFrom(const PlayerEquipmentData& source);
    // The seven ids are equal; favourites are not compared.
    bool Equals(const PlayerEquipmentData& other) const;

    // The room records' form: "WeaponId" ... "CatchingEffectId", "FavoriteIds".
    nlohmann::ordered_json ToJson() const;
    // Members matched without regard to case; absent ones are none (favourites: empty). False, with `error`, for
    // anything but an object of strings (or nulls) and a list of strings.
    static bool TryFromJson(const nlohmann::ordered_json& json, PlayerEquipmentData& out, std::string& error);

private:
    static constexpr std::array<std::string_view, 7> kJsonNames{"WeaponId",       "HatId",           "UpperBodyId",
                                                                "LowerBodyId",    "HiderBoosterId",  "SeekerBoosterId",
                                                                "CatchingEffectId"};
    static bool IsSocket(EquipmentSocketTypeEnum socket) {
        auto n = static_cast<int>(socket);
        return n >= 0 && n < 7;
    }

    std::array<Id, 7> ids;
    std::shared_ptr<std::vector<std::string>> FavoriteIds;
};

}  // namespace Korvel::Generic::NetworkBackend
