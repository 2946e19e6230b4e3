#pragma once

#include <string>

#include "game/core/utilities/ItemRarity.h"
#include "game/core/utilities/SerializableStringEnum.h"
#include "game/match/gamedata/IEquipmentData.h"
#include "game/match/gamedata/WeaponConfig.h"
#include "game/players/weapons/WeaponType.h"

namespace Korvel::Hushling::Sound {
class SoundID;
}

namespace Korvel::Hushling::GameData {

// A weapon of the catalogue (values of "weapon_data"). The fighting values are not read from the document: Process
// copies them from the weapon configuration of the weapon's kind.
class WeaponData final : public IEquipmentData {
public:
    std::string ID;
    std::string Name;  // localization key of the display name
    std::string AssetName;
    const Item::ItemRarity* Rarity = nullptr;
    const Weapon::WeaponType* Type = nullptr;
    std::string Hitbox;  // asset of the hit box (melee) or bullet (range)
    std::string AnimationIdle, AnimationWalk, AnimationCatch, AnimationItemCasting, AnimationDead;
    std::string VfxHit, VfxCatchingEffect;
    const Sound::SoundID* SfxHit = nullptr;
    bool IsActive = false;
    std::string UniquePairId;
    std::string AtlasIconName;
    std::string IconName;

    // From the weapon configuration (Process); whatever the document says for them is overwritten.
    float Damage = 0, Speed = 0, Delay = 0, Timeout = 0, Cooldown = 0;

    // Editor-side holders of the developer mock-up sets; the document never fills them.
    Item::ItemRarity::Serializable RaritySerializable;
    Weapon::WeaponType::Serializable TypeSerializable;
    ::Korvel::Utilities::SerializableStringEnum<Sound::SoundID> SfxHitSerializable;

    // Copies the melee set for a melee weapon, the range set for a ranged one, zeros for anything else.
    void Process(const WeaponConfig& config);

    // "wp_{rarity short name}_{AssetName}" (the asset name keeps its case).
    std::string WeaponPrefabName() const;
    // "Character/<motion folder>/<clip>", or "" when the weapon names no clip for it.
    std::string AnimationIdlePath() const;
    std::string AnimationWalkPath() const;
    std::string AnimationCatchPath() const;
    std::string AnimationItemCastingPath() const;
    std::string AnimationDeadPath() const;
    std::string VfxHitPath() const;
    std::string VfxCatchingEffectPath() const;
    // The fixed default clip of a motion, only for a weapon that names a clip of its own for it (else "").
    std::string DefaultAnimationIdlePath() const;
    std::string DefaultAnimationWalkPath() const;
    std::string DefaultAnimationCatchPath() const;
    std::string DefaultAnimationItemCastingPath() const;

    const std::string& GetEquipmentId() const override { return ID; }
    const std::string& GetAtlasIconName() const override { return AtlasIconName; }
    const std::string& GetSpriteIconName() const override { return IconName; }
    NetworkBackend::EquipmentSocketTypeEnum GetSocketType() const override {
        return NetworkBackend::EquipmentSocketTypeEnum::Weapon;
    }
    const Item::ItemRarity* GetItemRarity() const override { return Rarity; }
    const std::string& GetNameLocalizedKey() const override { return Name; }
    const std::string& GetUniquePairId() const override { return UniquePairId; }

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("localization_name", Name);
        v("asset_name", AssetName);
        v("rarity", Rarity);
        v("type", Type);
        v("hitbox", Hitbox);
        v("animation_idle", AnimationIdle);
        v("animation_walk", AnimationWalk);
        v("animation_catch", AnimationCatch);
        v("animation_item_casting", AnimationItemCasting);
        v("animation_dead", AnimationDead);
        v("vfx_hit", VfxHit);
        v("vfx_catching_effect", VfxCatchingEffect);
        v("sfx_hit", SfxHit);
        v("active", IsActive);
        v("unique_pair", UniquePairId);
        v("atlas_icon_name", AtlasIconName);
        v("icon_name", IconName);
    }
};

}  // namespace Korvel::Hushling::GameData
