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
    using WeaponRef = std::shared_ptr<const GameData::WeaponData>;
    using SkinRef = std::shared_ptr<const GameData::SkinData>;
    using BoosterRef = std::shared_ptr<const GameData::BoosterData>;
    using EffectRef = std::shared_ptr<const GameData::CatchingEffectData>;
    using FavoriteRef = std::shared_ptr<const GameData::IEquipmentData>;

    EquipmentPreset(WeaponRef weapon, SkinRef hat, SkinRef upperBody, SkinRef lowerBody, BoosterRef hiderBooster,
                    BoosterRef seekerBooster, EffectRef catchingEffect, std::vector<FavoriteRef> favoriteEquipments)
        : Weapon_(std::move(weapon)),
          CatchingEffect_(std::move(catchingEffect)),
          FavoriteEquipments_(std::move(favoriteEquipments)) {
        SkinByParts_.Set(&Avatar::AvatarPartType::Hat, std::move(hat));
        SkinByParts_.Set(&Avatar::AvatarPartType::UpperBody, std::move(upperBody));
        SkinByParts_.Set(&Avatar::AvatarPartType::LowerBody, std::move(lowerBody));
        BoosterByTeams_.Set(Team::PlayerTeam::Hider, std::move(hiderBooster));
        BoosterByTeams_.Set(Team::PlayerTeam::Seeker, std::move(seekerBooster));
    }

    const WeaponRef& Weapon() const { return Weapon_; }
    const Utilities::OrderedMap<const Avatar::AvatarPartType*, SkinRef>& SkinByParts() const { return SkinByParts_; }
    const Utilities::OrderedMap<Team::PlayerTeam, BoosterRef>& BoosterByTeams() const { return BoosterByTeams_; }
    const EffectRef& CatchingEffect() const { return CatchingEffect_; }
    const std::vector<FavoriteRef>& FavoriteEquipments() const { return FavoriteEquipments_; }

    // The skin under a part, the booster of a team: none when the key is absent or holds none.
    SkinRef GetSkin(const Avatar::AvatarPartType& part) const {
        const SkinRef* skin = SkinByParts_.Find(&part);
        return skin != nullptr ? *skin : nullptr;
    }
    BoosterRef GetBooster(Team::PlayerTeam team) const {
        const BoosterRef* booster = BoosterByTeams_.Find(team);
        return booster != nullptr ? *booster : nullptr;
    }

    void SetWeapon(WeaponRef weapon) { Weapon_ = std::move(weapon); }
    void SetBooster(BoosterRef booster, Team::PlayerTeam team) { BoosterByTeams_.Set(team, std::move(booster)); }
    void SetCatchingEffect(EffectRef effect) { CatchingEffect_ = std::move(effect); }
    // Under the skin's own part type; a skin without one changes nothing.
    void SetSkin(SkinRef skin);
    void SetFavoriteEquipments(std::vector<FavoriteRef> list) { FavoriteEquipments_ = std::move(list); }

private:
    WeaponRef Weapon_;
    Utilities::OrderedMap<const Avatar::AvatarPartType*, SkinRef> SkinByParts_;
    Utilities::OrderedMap<Team::PlayerTeam, BoosterRef> BoosterByTeams_;
    EffectRef CatchingEffect_;
    std::vector<FavoriteRef> FavoriteEquipments_;
};

}  // namespace Korvel::Hushling::Equipment
