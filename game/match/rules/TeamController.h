#pragma once

namespace Korvel::Hushling::GameMode {
class GameModeController;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}

namespace Korvel::Hushling::Team {

// Teams and roles of a match; the teams issue gives it its tables. At creation it keeps its collaborators.
class TeamController {
public:
    TeamController(GameMode::GameModeController* gameMode, GameData::GameDataManager* gameData)
        : gameModeController(gameMode), gameDataManager(gameData) {}

private:
    GameMode::GameModeController* gameModeController;
    GameData::GameDataManager* gameDataManager;
};

}  // namespace Korvel::Hushling::Team
