/*
 * Fills a weapon's fighting values from the configuration of its kind and turns its asset and clip
 * names into resource names. Process has to run before the fighting values are read, as they are
 * zero until then. The path methods depend on the name fields alone and can be called without it.
 */
#include "game/match/gamedata/WeaponData.h"

#include "game/match/gamedata/GameDataPath.h"

namespace Korvel::Hushling::GameData {

void WeaponData::Process(const WeaponConfig& config) {
    WeaponConfigData values;
    // Kinds are compared by address, as each is one shared object. A null or other kind matches
    // neither branch and keeps the zeros of the default values.
    if (Type == &Weapon::WeaponType::Melee)
        values = config.MeleeConfig();
    else if (Type == &Weapon::WeaponType::Range)
        values = config.RangeConfig();
    Damage = values.Damage;
    Speed = values.Speed;
    Delay = values.Delay;
    Timeout = values.Timeout;
    Cooldown = values.Cooldown;
}

std::string WeaponData::WeaponPrefabName() const {
    // An empty asset name skips the check and still gives a name, while a refused one gives "".
    // With no rarity and the asset "Axe" the result is "wp__Axe", with both underscores kept.
    if (!AssetName.empty() && !GameDataPath::IsSafeName(AssetName))
        return {};
    std::string rarity = Rarity != nullptr ? std::string(Rarity->ShortName()) : std::string();
    return "wp_" + rarity + "_" + AssetName;
}

std::string WeaponData::AnimationIdlePath() const {
    return GameDataPath::Character(AnimationIdle, "Idle/", AnimationIdle);
}
std::string WeaponData::AnimationWalkPath() const {
    return GameDataPath::Character(AnimationWalk, "Jogging/", AnimationWalk);
}
std::string WeaponData::AnimationCatchPath() const {
    return GameDataPath::Character(AnimationCatch, "Attack/", AnimationCatch);
}
std::string WeaponData::AnimationItemCastingPath() const {
    return GameDataPath::Character(AnimationItemCasting, "ItemCasting/", AnimationItemCasting);
}
std::string WeaponData::AnimationDeadPath() const {
    return GameDataPath::Character(AnimationDead, "HitAndDead/", AnimationDead);
}
std::string WeaponData::VfxHitPath() const {
    return GameDataPath::Character(VfxHit, "Hit/", VfxHit);
}
std::string WeaponData::VfxCatchingEffectPath() const {
    return GameDataPath::Character(VfxCatchingEffect, "CatchingEffect/", VfxCatchingEffect);
}
std::string WeaponData::DefaultAnimationIdlePath() const {
    // The weapon's own clip is passed only as the test; the path is built from the fixed default.
    return GameDataPath::Character(AnimationIdle, "Idle/", "Default/Idle");
}
std::string WeaponData::DefaultAnimationWalkPath() const {
    return GameDataPath::Character(AnimationWalk, "Jogging/", "Default/Jogging");
}
std::string WeaponData::DefaultAnimationCatchPath() const {
    return GameDataPath::Character(AnimationCatch, "Attack/", "Default/Attack");
}
std::string WeaponData::DefaultAnimationItemCastingPath() const {
    return GameDataPath::Character(AnimationItemCasting, "ItemCasting/", "Default/ItemCasting");
}

}  // namespace Korvel::Hushling::GameData
