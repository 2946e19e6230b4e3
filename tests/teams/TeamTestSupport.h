#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/core/utilities/CoroutineHelper.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/rules/TeamController.h"
#include "platform/engine/GameObject.h"
#include "tests/core/CoreTestSupport.h"

namespace TeamTest {

using Korvel::Hushling::GameMode::AssignTeamActionData;
using Korvel::Hushling::Team::PlayerTeam;
using Korvel::Hushling::Team::PlayerTeamTable;
using Korvel::Hushling::Team::TeamController;

// "A=Seeker C=Hider", in table order.
inline std::string Describe(const PlayerTeamTable& table) {
    std::string text;
    for (const auto& [id, team] : table)
        text += (text.empty() ? "" : " ") + id + "=" + Korvel::Hushling::Team::ToString(team);
    return text;
}

// One client on its own: the single-player mode handler applies every published record inside the publishing call,
// so this client is the master. `minPlayers` is written as the game data's raw "min_player_per_room".
struct SoloMatch {
    CoreTest::World world;
    Korvel::Hushling::GameData::GameDataManager* gameData = nullptr;
    std::unique_ptr<Korvel::Hushling::GameMode::GameModeController> mode;
    std::unique_ptr<TeamController> teams;
    std::vector<std::string> published;  // each applied record: its new table, "(switch)" when it had an old one
    int cannotContinue = 0;

    explicit SoloMatch(int minPlayers = 0, int minSeekers = 0) {
        Korvel::Engine::GameObject::Create("CoroutineHelper")
            ->AddComponent<Korvel::Hushling::Utilities::CoroutineHelper>();
        gameData = Korvel::Engine::GameObject::Create("GameDataManager")
                       ->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
        gameData->ParseDocument(R"({"game_info": {"min_player_per_room": )" + std::to_string(minPlayers) +
                                R"(, "min_seeker_per_room": )" + std::to_string(minSeekers) + "}}");
        mode = std::make_unique<Korvel::Hushling::GameMode::GameModeController>();
        mode->SelectMode(Korvel::Hushling::GameMode::GameModes::Story);
        mode->ActionEvents().TeamAssigned.Subscribe(this, [this](const AssignTeamActionData& r) {
            published.push_back(Describe(r.NewPlayerTeamById) + (r.OldPlayerTeamById ? " (switch)" : ""));
        });
        teams = std::make_unique<TeamController>(mode.get(), gameData);
        teams->CannotContinueToPlay.Subscribe(this, [this] { ++cannotContinue; });
    }
    ~SoloMatch() {
        teams.reset();
        mode->ActionEvents().TeamAssigned.Unsubscribe(this);
        mode.reset();
    }
    TeamController& Teams() { return *teams; }
};

}  // namespace TeamTest
