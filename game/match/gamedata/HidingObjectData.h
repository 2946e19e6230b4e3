#pragma once

#include <string>

namespace Korvel::Hushling::GameData {

// An object a hider can turn into (values of "hiding_object_data"); only active ones enter a match's pool.
struct HidingObjectData {
    std::string ID;
    std::string AssetName;
    std::string IconName;
    std::string Name;  // localization key
    bool IsActive = false;

    // "ho_{AssetName}" and "ho_{IconName}", wholly lower-cased; "" for a name that could leave its folder.
    std::string HidingObjectPrefabName() const;
    std::string HidingObjectSpriteName() const;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("asset_name", AssetName);
        v("icon_name", IconName);
        v("localization_name", Name);
        v("active", IsActive);
    }
};

}  // namespace Korvel::Hushling::GameData
