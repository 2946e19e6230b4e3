#pragma once

#include <cstdint>
#include <string>

#include "game/match/gamedata/IEquipmentData.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/match/rules/RoleType.h"
#include "game/stage/boosters/BoosterType.h"

namespace Korvel::Hushling::GameData {

// A booster of the catalogue (values of "booster_data"). Durations in seconds.
class BoosterData final : public IEquipmentData {
public:
    std::string ID;
    std::string Name;  // localization key
    const Booster::BoosterType* Type = nullptr;
    const Team::RoleType* Role = nullptr;  // the role that may equip it; gives its socket
    std::string BoosterIcon;
    std::string AtlasSpriteIcon;
    int32_t UseLimit = 0;  // uses allowed per match
    float Duration = 0;
    float Cooldown = 0;
    bool IsActive = false;

    // Editor-side holders of the developer mock-up sets; the document never fills them.
    Booster::BoosterType::Serializable TypeSerializable;
    Team::RoleType::Serializable RoleTypeSerializable;
    Team::PlayerTeam TeamSerializable = Team::PlayerTeam::None;

    // Seeker when the document's "team", lower-cased, is "seeker"; Hider for anything else, also for none.
    Team::PlayerTeam PlayerTeam() const;
    void SetTeamText(std::string text) { team = std::move(text); }
    // "booster_{lower-cased short name of Type}"; "booster_" for an unknown type.
    std::string BoosterPrefabName() const;

    const std::string& GetEquipmentId() const override { return ID; }
    const std::string& GetAtlasIconName() const override { return AtlasSpriteIcon; }
    const std::string& GetSpriteIconName() const override { return BoosterIcon; }
    // The booster socket of its role: seeker boosters go in the seeker socket, all others in the hider one.
    NetworkBackend::EquipmentSocketTypeEnum GetSocketType() const override {
        return Role != nullptr ? Role->BoosterSocketType() : NetworkBackend::EquipmentSocketTypeEnum::HiderBooster;
    }
    // Boosters have no rarity of their own.
    const Item::ItemRarity* GetItemRarity() const override { return &Item::ItemRarity::Basic; }
    const std::string& GetNameLocalizedKey() const override { return Name; }
    const std::string& GetUniquePairId() const override { return NoText(); }

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("localization_name", Name);
        v("type", Type);
        v("role", Role);
        v("team", team);
        v("booster_icon", BoosterIcon);
        v("atlas_icon_name", AtlasSpriteIcon);
        v("use_limit", UseLimit);
        v("duration", Duration);
        v("cooldown", Cooldown);
        v("active", IsActive);
    }

private:
    std::string team;
};

}  // namespace Korvel::Hushling::GameData
