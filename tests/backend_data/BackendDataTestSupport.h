#pragma once

// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/network/ConnectionIdSource.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpResponse.h"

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

    // The game data of data/, initialised as at start-up.
    Korvel::Hushling::GameData::GameDataManager& GameData() {
        if (gameData == nullptr) {
            auto* remote = Korvel::Engine::GameObject::Create("RemoteConfigController")
                               ->AddComponent<Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController>();
            gameData = Korvel::Engine::GameObject::Create("GameDataManager")
                           ->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
            gameData->Init(remote);
            remote->FetchAndActivate();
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
