#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/backend/network/NetworkBackendManager.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameInitializer.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Runtime.h"

namespace AppTest {

namespace fs = std::filesystem;
using Korvel::Hushling::MainGame::GameController;
using Korvel::Hushling::MainGame::GameStateType;

// A private persistent data folder for one test (the game finds it through XDG_DATA_HOME).
class TempHome {
public:
    TempHome() {
        root = fs::temp_directory_path() /
               ("hushling-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root);
        fs::create_directories(root / "hushling" / "UserData");
        previous = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    }
    ~TempHome() {
        if (previous.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(root / "hushling" / relative) << text;
    }
    // A stored guest, with the tutorial groups it finished.
    void StoreGuest(const std::string& tutorialsJson) {
        Write("preferences.json", R"({"currentGuestPlayerId":"guest-1","currentProviderId":"guest"})");
        Write("UserData/guest-1.json", R"({"Name":"Tester","Tutorials":)" + tutorialsJson + "}");
    }

private:
    static inline int counter = 0;
    fs::path root;
    std::string previous;
};

// The game booted from its real boot scene in a headless runtime on a manual clock.
struct Game {
    TempHome home;
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};

    // No service stack runs behind this game: its hub client stays off.
    void Boot() {
        Korvel::Generic::NetworkBackend::NetworkBackendManager::SetHubDisabled(runtime, true);
        runtime.Scenes().LoadSceneAsync("InitialLoading");
    }
    void Frames(int n) { runtime.StepFor(n, 1.0 / 60); }
    GameController* Root() const { return Korvel::Utilities::SharedContext::Get<GameController>(); }
    std::optional<int> State() const { return Root() != nullptr ? Root()->CurrentStateType() : std::nullopt; }
    // Steps until the root reports `state` (or the budget runs out).
    bool RunUntilState(GameStateType state, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (State() == static_cast<int>(state))
                return true;
            Frames(1);
        }
        return State() == static_cast<int>(state);
    }
};

}  // namespace AppTest
