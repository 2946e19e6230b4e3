#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameController.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/TemplateLibrary.h"

namespace GameplayTest {

// Serves "Stage01" without its spawn points and day cycle on one runtime (every other scene as stored), so that
// this client's stage set-up fails.
inline void BreakStage01(Korvel::Engine::Runtime& runtime) {
    runtime.Scenes().SetSceneSource([](std::string_view name) -> std::optional<std::string> {
        if (name == "Stage01")
            return std::string(R"({"name": "Stage01", "objects": [{"name": "Floor"}]})");
        return Korvel::Engine::ReadTextFile(std::string(HUSHLING_DATA_DIR) + "/scenes/" + std::string(name) +
                                            ".scene.json");
    });
}

// Signs a player in on the current runtime, so the match's stage choice reaches its user decision.
inline void SignIn(Korvel::Hushling::MainGame::GameController* root, const std::string& id) {
    Korvel::Generic::NetworkBackend::EventResponseModel<Korvel::Hushling::UserData::PlayerModel> signedIn;
    signedIn.Data = Korvel::Hushling::UserData::PlayerModel{id, id, {}};
    root->GetUserDataManager()->OnUserSignedIn(signedIn);
}

}  // namespace GameplayTest
