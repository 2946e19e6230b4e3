#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/backend/userdata/CurrencyId.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/match/rules/TeamController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/input/InputController.h"
#include "game/players/input/InputData.h"
#include "tests/app/AppTestSupport.h"

// A single-player match of the booted game for the hiding-object tests.
namespace HidingTest {

using namespace Korvel::Hushling;
using Currency::CurrencyId;
using Gameplay::GameplayController;
using HidingObject::HidingObjectController;
using ::Korvel::Utilities::SharedContext;
using MainGame::GameStateType;
using State::GameplayState;

// Short phases; three choices at a time from the built-in game data's eighteen objects and price table.
inline constexpr const char* kShortMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0,
                "max_hiding_object_choice": 3},
  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 2, "phase_pre_night1": 2,
                            "phase_play_night1": 2, "phase_play_day2": 2, "phase_transition": 1}
})";

inline std::string Pool(int active, int inactive = 0) {
    std::string table = R"({"hiding_object_data": {)";
    for (int i = 0; i < active + inactive; ++i)
        table += (i > 0 ? "," : "") + std::string("\"ho_") + std::to_string(i) + R"(": {"id": "ho_)" +
                 std::to_string(i) + R"(", "asset_name": "Crate", "active": )" + (i < active ? "true" : "false") +
                 "}";
    return table + "}}";
}

inline std::vector<std::string> Ids(const HidingObjectController::HidingObjectList& list) {
    std::vector<std::string> ids;
    for (const auto& record : list)
        ids.push_back(record->ID);
    return ids;
}

inline bool Shares(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& id) {
        return std::find(b.begin(), b.end(), id) != b.end();
    });
}

inline HidingObjectController::RerollAnswer Answer(const std::string& json) {
    HidingObjectController::RerollAnswer answer;
    std::string error;
    EXPECT_TRUE(Json::BackendJson::TryRead(std::string_view(json), answer, error)) << error;
    return answer;
}

// The booted game in single player with "me" (local) and "bot" in the teams given; the local player's offers as
// they are raised.
struct HidingMatch {
    AppTest::Game game;
    GameplayController* gameplay = nullptr;
    HidingObjectController* hiding = nullptr;
    std::vector<std::vector<std::string>> offers;

    explicit HidingMatch(bool meHider = true, const std::string& extraData = "") {
        game.Boot();
        EXPECT_TRUE(game.RunUntilState(GameStateType::Login));
        game.Frames(2);
        EXPECT_TRUE(game.Root()->GetStateController()->ChangeState(static_cast<int>(GameStateType::MainMenu)));
        auto* data = SharedContext::Get<GameData::GameDataManager>();
        EXPECT_TRUE(data->ParseDocument(kShortMatch));
        if (!extraData.empty()) {
            EXPECT_TRUE(data->ParseDocument(extraData));
        }
        game.Root()->GetGameModeController()->SelectMode(GameMode::GameModes::Story);
        Team::TeamController* teams = game.Root()->GetTeamController();
        teams->AssignLocalPlayerId("me");
        if (meHider)
            teams->CreateNewTeam({"bot"}, {"me"});
        else
            teams->CreateNewTeam({"me"}, {"bot"});
    }

    bool Start() {
        game.Root()->OnMatchStarted("stage1");
        for (int i = 0; i < 120 && gameplay == nullptr; ++i) {
            game.Frames(1);
            gameplay = SharedContext::Get<GameplayController>();
        }
        if (gameplay == nullptr)
            return false;
        hiding = gameplay->GetHidingObjectController();
        hiding->ChoiceUpdated.Subscribe(
            this, [this](Players::PlayerController*, const HidingObjectController::HidingObjectList& choices, bool) {
                offers.push_back(Ids(choices));
            });
        return true;
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 30) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            game.Frames(1);
        return done();
    }
    bool RunUntilState(int state) {
        return RunUntil([&] { return gameplay->CurrentStateType() == state; });
    }
    Players::PlayerController* Me() const { return gameplay->GetPlayerGroupController()->MyPlayer(); }
    // The local player's Select records so far: (id, auto-select).
    std::vector<std::pair<std::string, bool>> Selects() const {
        std::vector<std::pair<std::string, bool>> selects;
        GameInput::InputController::InputQueue inputs;
        if (SharedContext::Get<GameInput::InputController>()->TryGetInputs("me", inputs))
            for (const auto& record : inputs) {
                if (const auto* select = dynamic_cast<const GameInput::SelectInputData*>(record.get()))
                    selects.emplace_back(select->HidingObjectId, select->IsAutoSelect);
            }
        return selects;
    }
    // A successful reroll answer: new offers at once.
    void Redraw() {
        auto answer = Answer(R"({"IsSuccess": true, "Data": {"Wallet": {}, "NextRerollNumber": 2, "IsRerollSuccess": true}})");
        hiding->OnRerollAnswer(true, &answer, nullptr, nullptr);
    }
};

}  // namespace HidingTest
