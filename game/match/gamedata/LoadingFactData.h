#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Hushling::GameData {

// A fact the loading screen shows (values of "loading_facts", keyed by the fact id).
struct LoadingFactData {
    int32_t ID = 0;
    std::string Category;
    std::string LocalizationTitleKey;
    std::string LocalizationInfoKey;
    bool IsActive = false;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("category", Category);
        v("localization_title", LocalizationTitleKey);
        v("localization_text", LocalizationInfoKey);
        v("is_active", IsActive);
    }
};

}  // namespace Korvel::Hushling::GameData
