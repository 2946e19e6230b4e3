#pragma once

// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <fstream>
#include <sstream>
#include <string>

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "platform/storage/DataFolders.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace GameDataTest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string TestDocument(const std::string& name) {
    return ReadFile(std::string(HUSHLING_GAMEDATA_TEST_DATA) + "/" + name);
}

// A runtime on its own clock, current for the test, with its log captured, and a manager on an object of it.
struct World {
    // `dataDirectory` is where built-in resources are read: the game's data/ unless a test brings its own.
    explicit World(std::string dataDirectory = HUSHLING_DATA_DIR)
        : runtime(nullptr,
                  Korvel::Engine::RuntimeOptions{.dataDirectory = std::move(dataDirectory), .echoLog = false}) {}

    Korvel::Engine::Runtime runtime;
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    Korvel::Hushling::GameData::GameDataManager* manager =
        Korvel::Engine::GameObject::Create("GameDataManager")
            ->AddComponent<Korvel::Hushling::GameData::GameDataManager>();

    // Applies a document, expecting it to be a JSON object.
    Korvel::Hushling::GameData::GameDataManager& Load(const std::string& text) {
        if (!manager->ParseDocument(text))
            throw std::runtime_error("the test document is not a JSON object");
        return *manager;
    }
    bool Logged(std::string_view text) const { return log.Contains(text); }

    // A remote configuration whose fetch starts the tests raise (OnFetchConfigStarted), with the built-in
    // resource `resource` as the manager's game-data document.
    Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController* RemoteConfig(const std::string& resource) {
        auto* remote = Korvel::Engine::GameObject::Create("RemoteConfigController")
                           ->AddComponent<Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController>();
        const std::string directory = runtime.DataDirectory();
        manager->SetDocumentSource([directory, resource](std::function<void(const std::string&)> deliver) {
            Korvel::Platform::Storage::DataFolders folders(Korvel::Platform::Storage::DataFolders::DefaultPersistentRoot(),
                                                           directory);
            deliver(folders.LoadResource(resource).value_or(std::string{}));
        });
        return remote;
    }
};

inline std::string TestDataDirectory() {
    return HUSHLING_GAMEDATA_TEST_DATA;
}

}  // namespace GameDataTest
