#pragma once

#include <string>

namespace Korvel::Hushling::GameData {
class GameDataManager;
}

namespace Korvel::Hushling::Settings {

// The player's options; the only one is the language the player chose (the preference "language", "EN" when
// absent).
class OptionSettingController {
public:
    explicit OptionSettingController(GameData::GameDataManager* gameDataManager) : gameDataManager(gameDataManager) {}
    std::string GetLanguageSetting() const;

private:
    GameData::GameDataManager* gameDataManager;
};

}  // namespace Korvel::Hushling::Settings
