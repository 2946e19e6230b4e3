#pragma once

#include <string>
#include <vector>

namespace Korvel::Hushling::GameData {

// One line of a tutorial dialog (values of "tutorial_dialog", keyed by the dialog id).
struct TutorialDialogData {
    std::string ID;
    std::string Type;       // the panel: "Big" or "Small"
    std::string ImageType;  // the guide's portrait
    std::string LocalizationKey;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("dialog_type", Type);
        v("dialog_prefab", ImageType);
        v("localization_text", LocalizationKey);
    }
};

// The dialog ids saved with one tutorial id (values of "tutorial_set", keyed by the tutorial id).
struct TutorialSetData {
    std::string Id;
    std::vector<std::string> Dialogs;  // in document order
    bool IsNeedTouchToEnd = false;

    template <class V>
    void Members(V& v) {
        v("id", Id);
        v("dialogs", Dialogs);
        v("need_touch_when_end", IsNeedTouchToEnd);
    }
};

}  // namespace Korvel::Hushling::GameData
