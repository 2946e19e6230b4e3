#pragma once

// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <chrono>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/network/ConnectionIdSource.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpResponse.h"
#include "platform/storage/DataFolders.h"

namespace BackendDataTest {

// A connection-id source the test drives: listeners wait until Connect hands them an id.
class ScriptedConnectionIdSource final : public Korvel::Generic::NetworkBackend::IConnectionIdSource {
public:
    void GetConnectionId(const void* owner, Listener listener) override { waiting[owner] = std::move(listener); }
    void CancelGetConnectionId(const void* owner) override { waiting.erase(owner); }
    void Connect(const std::string& id) {
        auto listeners = std::move(waiting);
        waiting.clear();
        for (auto& [owner, listener] : listeners)
            listener(id);
    }
    size_t WaitingCount() const { return waiting.size(); }

private:
    std::map<const void*, Listener> waiting;
};

// A runtime on its own clock with its log captured, a backend manager and a scripted push hub. No configuration
// is applied: the base address is "" and queued requests stay queued, so nothing is sent.
struct World {
    World()
        : runtime(nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}) {}

    Korvel::Engine::Runtime runtime;
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    Korvel::Generic::NetworkBackend::NetworkBackendManager* manager =
        Korvel::Engine::GameObject::Create("NetworkBackendManager")
            ->AddComponent<Korvel::Generic::NetworkBackend::NetworkBackendManager>();
    std::shared_ptr<ScriptedConnectionIdSource> hub = [this] {
        auto source = std::make_shared<ScriptedConnectionIdSource>();
        manager->SetConnectionIdSource(source);
        return source;
    }();

    bool Logged(std::string_view text) const { return log.Contains(text); }

    // Sends from now on, to http://127.0.0.1:<port>/body (a MisbehavingServer answers "/body/<name>" with the body
    // set under <name>, such as "api/Player/update_name").
    void Serve(uint16_t port) {
        manager->useLocalServer = true;
        manager->localServerUri = "http://127.0.0.1:" + std::to_string(port) + "/body";
        manager->OnGameConfigGenerateSuccessCallback(
            std::make_shared<Korvel::Hushling::GameEnvironment::GameEnvironmentConfig>(
                Korvel::Hushling::GameEnvironment::GameEnvironmentConfig::ForLocalStack(port)));
    }
    // Steps frames (real time passing) until `done` holds, for at most three seconds.
    template <class F>
    bool StepUntil(F done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done() && std::chrono::steady_clock::now() < until) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // The game data of data/, initialised as at start-up.
    Korvel::Hushling::GameData::GameDataManager& GameData() {
        if (gameData == nullptr) {
            auto* remote = Korvel::Engine::GameObject::Create("RemoteConfigController")
                               ->AddComponent<Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController>();
            gameData = Korvel::Engine::GameObject::Create("GameDataManager")
                           ->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
            gameData->Init(remote);
            gameData->SetDocumentSource([](std::function<void(const std::string&)> deliver) {
                Korvel::Platform::Storage::DataFolders folders(
                    Korvel::Platform::Storage::DataFolders::DefaultPersistentRoot(), HUSHLING_DATA_DIR);
                deliver(folders.LoadResource("hushling-gamedata").value_or(std::string{}));
            });
            gameData->LoadRemoteGameConfig();
            for (int i = 0; i < 60 && !gameData->IsInitialized(); ++i)
                runtime.StepFor(1, 1.0 / 60);
        }
        return *gameData;
    }

private:
    Korvel::Hushling::GameData::GameDataManager* gameData = nullptr;
};

// A 200 answer with `body`.
inline Korvel::Platform::Http::HttpResponse Answer(std::string body) {
    Korvel::Platform::Http::HttpResponse response;
    response.outcome = Korvel::Platform::Http::HttpOutcome::Success;
    response.statusCode = 200;
    response.body = std::move(body);
    return response;
}

}  // namespace BackendDataTest
