#pragma once

#include <string>

#include "game/core/utilities/ItemRarity.h"
#include "game/core/utilities/SerializableStringEnum.h"
#include "game/match/gamedata/IEquipmentData.h"

namespace Korvel::Hushling::Sound {
class SoundID;
}

namespace Korvel::Hushling::GameData {

// A catching effect of the catalogue (values of "catching_effect_data"): what plays when its owner catches.
class CatchingEffectData final : public IEquipmentData {
public:
    std::string ID;
    std::string Name;
    const Item::ItemRarity* Rarity = nullptr;
    std::string VfxCatchingEffect;  // the effect's asset address as it stands
    const Sound::SoundID* SfxCatchingEffect = nullptr;
    bool IsActive = false;
    std::string UniquePairId;
    std::string AtlasIconName;
    std::string IconName;

    // Editor-side holders of the developer mock-up sets; the document never fills them.
    Item::ItemRarity::Serializable RaritySerializable;
    ::Korvel::Utilities::SerializableStringEnum<Sound::SoundID> SfxCatchingEffectSerializable;

    // VfxCatchingEffect unchanged, or "" when it could leave its folder.
    std::string VfxCatchingEffectPath() const;

    const std::string& GetEquipmentId() const override { return ID; }
    const std::string& GetAtlasIconName() const override { return AtlasIconName; }
    const std::string& GetSpriteIconName() const override { return IconName; }
    NetworkBackend::EquipmentSocketTypeEnum GetSocketType() const override {
        return NetworkBackend::EquipmentSocketTypeEnum::CatchingEffect;
    }
    const Item::ItemRarity* GetItemRarity() const override { return Rarity; }
    const std::string& GetNameLocalizedKey() const override { return Name; }
    const std::string& GetUniquePairId() const override { return UniquePairId; }

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("localization_name", Name);
        v("rarity", Rarity);
        v("vfx_catching_effect", VfxCatchingEffect);
        v("sfx_catching_effect", SfxCatchingEffect);
        v("active", IsActive);
        v("unique_pair", UniquePairId);
        v("atlas_icon_name", AtlasIconName);
        v("icon_name", IconName);
    }
};

}  // namespace Korvel::Hushling::GameData
