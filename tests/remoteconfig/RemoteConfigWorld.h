#pragma once

// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <map>
#include <memory>
#include <string>

#include "game/backend/environment/ApplicationVersion.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/remoteconfig/FakeRemoteConfigClient.h"
#include "tests/app/AppTestSupport.h"

namespace RemoteConfigTest {

using Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController;
using Korvel::Platform::RemoteConfig::FakeInternetProbe;
using Korvel::Platform::RemoteConfig::FakeRemoteConfigClient;
using ConfigStatus = RemoteConfigController::ConfigStatus;

// A supported environment record for app version 1.0.0, and the notice and store texts.
inline std::string Record(const std::string& extra = "") {
    return R"({"is_version_supported": true, "log_channel": "staging,development")" + extra + "}";
}

// A runtime on a manual clock whose remote configuration talks to scripted fakes; its log captured, its persistent
// data in a folder of its own.
struct World {
    explicit World(bool initialise = true) {
        RemoteConfigController::UseClients(runtime, [this] {
            return RemoteConfigController::Clients{client, probe};
        });
        remote = Korvel::Engine::GameObject::Create("RemoteConfigController")->AddComponent<RemoteConfigController>();
        Frames(1);
        if (initialise)
            client->AnswerDependencies(Korvel::Platform::RemoteConfig::DependencyStatus::Available);
        client->remoteValues = {{"release_game_config_1_0_0", Record()},
                                {"release_game_maintenance", R"({"is_maintenance": false})"},
                                {"release_game_store", R"({"store_ios": "ios", "store_android": "android"})"}};
    }
    void Frames(int n, double dt = 1.0 / 60) { runtime.StepFor(n, dt); }
    // Probe online, fetch answered with `answer`.
    void FetchWith(const FakeRemoteConfigClient::FetchAnswer& answer) {
        probe->AnswerProbe(true);
        client->AnswerFetch(answer);
    }
    // A whole successful fetch, the activation reporting back.
    void FetchAll() {
        remote->FetchConfig();
        FetchWith({});
        client->AnswerActivate();
    }
    bool Logged(std::string_view text) const { return log.Contains(text); }

    AppTest::TempHome home;
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    std::shared_ptr<FakeRemoteConfigClient> client = std::make_shared<FakeRemoteConfigClient>();
    std::shared_ptr<FakeInternetProbe> probe = std::make_shared<FakeInternetProbe>();
    RemoteConfigController* remote = nullptr;
};

}  // namespace RemoteConfigTest
