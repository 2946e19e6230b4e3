#pragma once

#include <string>

namespace Korvel::Hushling::GameData {
class GameDataManager;
}

namespace Korvel::Hushling::Settings {

// The player's options. This first form answers the language the player chose (the preference "language", "EN"
// when absent); the options issue adds graphics, resolution, frame rate and sound.
class OptionSettingController {
public:
    explicit OptionSettingController(GameData::GameDataManager* gameDataManager) : gameDataManager(gameDataManager) {}
    std::string GetLanguageSetting() const;

private:
    GameData::GameDataManager* gameDataManager;
};

}  // namespace Korvel::Hushling::Settings
