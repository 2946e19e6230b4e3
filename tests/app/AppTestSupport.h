#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "platform/http/HttpClient.h"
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
    // A stored guest, with the tutorial groups it finished: registered at the backend through `registerGuest`
    // when one is set (the id it answers is stored), else only its preferences.
    void StoreGuest(const std::string& tutorialsJson) {
        const std::string id = registerGuest ? registerGuest(tutorialsJson) : std::string("guest-1");
        Write("preferences.json", R"({"currentGuestPlayerId":")" + id + R"(","currentProviderId":"guest"})");
    }
    std::function<std::string(const std::string&)> registerGuest;

private:
    static inline int counter = 0;
    fs::path root;
    std::string previous;
};

// Blocking HTTP for test set-up: sends one request and waits (at most 5 s) for its answer.
inline Korvel::Platform::Http::HttpResponse SendNow(Korvel::Platform::Http::HttpRequest request) {
    Korvel::Platform::Http::HttpClient client;
    std::optional<Korvel::Platform::Http::HttpResponse> answer;
    client.Send(std::move(request), [&](const Korvel::Platform::Http::HttpResponse& r) { answer = r; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answer && std::chrono::steady_clock::now() < until) {
        client.Poll();
        client.WaitForActivity(std::chrono::milliseconds(10));
    }
    return answer.value_or(Korvel::Platform::Http::HttpResponse{});
}

// The game booted from its real boot scene in a headless runtime on a manual clock, against the services it is
// configured with (the embedded stack by default); the frames leave the services a little real time to answer.
struct Game {
    Game() {
        home.registerGuest = [](const std::string& tutorials) { return RegisterGuest(tutorials); };
    }

    TempHome home;
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};

    void Boot() { runtime.Scenes().LoadSceneAsync("InitialLoading"); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Registers a guest at the stack's backend with the tutorial groups of `tutorialsJson` finished; its id.
    static std::string RegisterGuest(const std::string& tutorialsJson) {
        namespace Http = Korvel::Platform::Http;
        const std::string base = Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController::ServicesAddress();
        auto post = [&](const std::string& path, std::vector<Http::FormField> form, const std::string& token) {
            Http::HttpRequest request;
            request.method = Http::HttpMethod::Post;
            request.url = base + path;
            request.form = std::move(form);
            if (!token.empty())
                request.headers.push_back({"Authorization", "Bearer " + token});
            return nlohmann::json::parse(SendNow(std::move(request)).body, nullptr, false);
        };
        auto token = post("/api/auth/create-token",
                          {{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", "LOCAL_DEPLOYKEY"}}, "");
        const std::string bearer = token.is_object() && token["Data"].is_object() ? token["Data"]["Token"].get<std::string>() : "";
        auto player = post("/api/Player/register", {{"Id", "guest-1"}, {"ConnectionId", "harness"}}, bearer);
        const std::string id = player.is_object() && player["Data"].is_object() ? player["Data"]["Id"].get<std::string>() : "guest-1";
        auto tutorials = nlohmann::json::parse(tutorialsJson, nullptr, false);
        if (tutorials.is_object())
            for (auto& [group, ids] : tutorials.items()) {
                nlohmann::json checkpoints = ids.is_array() && !ids.empty() ? ids : nlohmann::json::array({"done"});
                post("/api/Tutorial/Update", {{"PlayerId", id}, {"GroupId", group}, {"Ids", checkpoints.dump()}, {"ConnectionId", "harness"}}, bearer);
            }
        return id;
    }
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
