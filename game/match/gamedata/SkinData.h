#pragma once

#include <string>
#include <vector>

#include "game/core/utilities/ItemRarity.h"
#include "game/match/gamedata/IEquipmentData.h"
#include "game/players/avatar/AvatarPartType.h"

namespace Korvel::Hushling::GameData {

// A skin of the catalogue (values of "skin_data"): one body part's look.
class SkinData final : public IEquipmentData {
public:
    std::string ID;
    std::string Name;  // localization key
    std::string AssetName;
    const Item::ItemRarity* Rarity = nullptr;
    const Avatar::AvatarPartType* Type = nullptr;  // the body part it dresses
    std::vector<std::string> AdditionalParts;      // further part assets loaded with it
    std::string SkinSetId;                         // the set it belongs to; may be empty
    bool IsActive = false;
    std::string AtlasIconName;
    std::string IconName;

    // Editor-side holders of the developer mock-up sets; the document never fills them.
    Item::ItemRarity::Serializable RaritySerializable;
    Avatar::AvatarPartType::Serializable TypeSerializable;

    const std::string& GetEquipmentId() const override { return ID; }
    const std::string& GetAtlasIconName() const override { return AtlasIconName; }
    const std::string& GetSpriteIconName() const override { return IconName; }
    // The socket of its part type; a skin whose part type is unknown reports the hat socket.
    NetworkBackend::EquipmentSocketTypeEnum GetSocketType() const override {
        return Type != nullptr ? Type->SkinSocketType() : NetworkBackend::EquipmentSocketTypeEnum::Hat;
    }
    const Item::ItemRarity* GetItemRarity() const override { return Rarity; }
    const std::string& GetNameLocalizedKey() const override { return Name; }
    const std::string& GetUniquePairId() const override { return NoText(); }

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("localization_name", Name);
        v("asset_name", AssetName);
        v("rarity", Rarity);
        v("type", Type);
        v("additional_part", AdditionalParts);
        v("skin_set_id", SkinSetId);
        v("active", IsActive);
        v("atlas_icon_name", AtlasIconName);
        v("icon_name", IconName);
    }
};

// A set of skins (values of "skin_set_data"); wearing the whole set adds its special parts and animations.
struct SkinSetData {
    std::string ID;
    std::string Name;
    const Item::ItemRarity* Rarity = nullptr;
    std::vector<std::string> SpecialParts;
    std::string AnimationIdle;  // showcase idle
    std::string AnimationMvp;   // best-player animation
    bool IsActive = false;

    Item::ItemRarity::Serializable RaritySerializable;  // mock-up sets only

    // "Character/ShowcaseIdle/<clip>" and "Character/Mvp/<clip>", or "" without a clip.
    std::string AnimationIdlePath() const;
    std::string AnimationMvpPath() const;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("localization_name", Name);
        v("rarity", Rarity);
        v("special_part", SpecialParts);
        v("animation_idle", AnimationIdle);
        v("animation_mvp", AnimationMvp);
        v("active", IsActive);
    }
};

}  // namespace Korvel::Hushling::GameData
