#pragma once

#include <optional>
#include <string>

namespace Korvel::Hushling::GameEnvironment {

// One text per language code of the localization; none until the JSON gives it.
struct MaintenanceTexts {
    std::optional<std::string> EN;
    std::optional<std::string> TH;
    std::optional<std::string> CN;
    std::optional<std::string> JP;
    std::optional<std::string> KR;

    template <class V>
    void Members(V& v) {
        v("en", EN);
        v("th", TH);
        v("cn", CN);
        v("jp", JP);
        v("kr", KR);
    }
};

// The maintenance notice shared by every app version (snake_case JSON through the game-data codec). The remote
// configuration clears IsMaintenance when this app version bypasses maintenance; nothing else changes it.
struct GameEnvironmentMaintenance {
    bool IsMaintenance = false;
    MaintenanceTexts Titles;
    MaintenanceTexts Messages;

    template <class V>
    void Members(V& v) {
        v("is_maintenance", IsMaintenance);
        v("titles", Titles);
        v("messages", Messages);
    }
};

}  // namespace Korvel::Hushling::GameEnvironment
