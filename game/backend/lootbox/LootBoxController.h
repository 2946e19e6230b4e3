#pragma once

namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}

namespace Korvel::Hushling::LootBox {

// Loot boxes of the player; at creation it only keeps its two collaborators.
class LootBoxController {
public:
    LootBoxController(GameData::GameDataManager* gameData, UserData::UserDataManager* userData)
        : gameDataManager(gameData), userDataManager(userData) {}

private:
    GameData::GameDataManager* gameDataManager;
    UserData::UserDataManager* userDataManager;
};

}  // namespace Korvel::Hushling::LootBox
