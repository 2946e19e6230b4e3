#pragma once

#include <memory>
#include <vector>

#include "game/core/utilities/OrderedMap.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/players/avatar/AvatarPartType.h"

namespace Korvel::Hushling::GameData {
class WeaponData;
class SkinData;
class BoosterData;
class CatchingEffectData;
class IEquipmentData;
}  // namespace Korvel::Hushling::GameData

namespace Korvel::Hushling::Equipment {

// One player's loadout as game-data records. Skins sit under exactly Hat, UpperBody and LowerBody and boosters
// under exactly Hider and Seeker, in that order, each possibly none. The equipment manager never changes a preset
// it handed out: a change of loadout makes a new one.
class EquipmentPreset {
public:
    using Weapon = std::shared_ptr<const GameData::WeaponData>;
    using Skin = std::shared_ptr<const GameData::SkinData>;
    using Booster = std::shared_ptr<const GameData::BoosterData>;
    using Effect = std::shared_ptr<const GameData::CatchingEffectData>;
    using Favorite = std::shared_ptr<const GameData::IEquipmentData>;

    EquipmentPreset(Weapon weapon, Skin hat, Skin upperBody, Skin lowerBody, Booster hiderBooster,
                    Booster seekerBooster, Effect catchingEffect, std::vector<Favorite> favoriteEquipments)
        : Weapon_(std::move(weapon)),
          CatchingEffect_(std::move(catchingEffect)),
          FavoriteEquipments_(std::move(favoriteEquipments)) {
        SkinByParts_.Set(&Avatar::AvatarPartType::Hat, std::move(hat));
        SkinByParts_.Set(&Avatar::AvatarPartType::UpperBody, std::move(upperBody));
        SkinByParts_.Set(&Avatar::AvatarPartType::LowerBody, std::move(lowerBody));
        BoosterByTeams_.Set(Team::PlayerTeam::Hider, std::move(hiderBooster));
        BoosterByTeams_.Set(Team::PlayerTeam::Seeker, std::move(seekerBooster));
    }

    const Weapon& GetWeapon() const { return Weapon_; }
    const Utilities::OrderedMap<const Avatar::AvatarPartType*, Skin>& SkinByParts() const { return SkinByParts_; }
    const Utilities::OrderedMap<Team::PlayerTeam, Booster>& BoosterByTeams() const { return BoosterByTeams_; }
    const Effect& CatchingEffect() const { return CatchingEffect_; }
    const std::vector<Favorite>& FavoriteEquipments() const { return FavoriteEquipments_; }

    // The skin under a part, the booster of a team: none when the key is absent or holds none.
    Skin GetSkin(const Avatar::AvatarPartType& part) const {
        const Skin* skin = SkinByParts_.Find(&part);
        return skin != nullptr ? *skin : nullptr;
    }
    Booster GetBooster(Team::PlayerTeam team) const {
        const Booster* booster = BoosterByTeams_.Find(team);
        return booster != nullptr ? *booster : nullptr;
    }

    void SetWeapon(Weapon weapon) { Weapon_ = std::move(weapon); }
    void SetBooster(Booster booster, Team::PlayerTeam team) { BoosterByTeams_.Set(team, std::move(booster)); }
    void SetCatchingEffect(Effect effect) { CatchingEffect_ = std::move(effect); }
    // Under the skin's own part type; a skin without one changes nothing.
    void SetSkin(Skin skin);
    void SetFavoriteEquipments(std::vector<Favorite> list) { FavoriteEquipments_ = std::move(list); }

private:
    Weapon Weapon_;
    Utilities::OrderedMap<const Avatar::AvatarPartType*, Skin> SkinByParts_;
    Utilities::OrderedMap<Team::PlayerTeam, Booster> BoosterByTeams_;
    Effect CatchingEffect_;
    std::vector<Favorite> FavoriteEquipments_;
};

}  // namespace Korvel::Hushling::Equipment
