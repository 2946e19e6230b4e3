#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/rules/TeamController.h"
#include "game/players/agents/PlayerController.h"
#include "game/stage/boosters/BaseBoosterActionController.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/stage/boosters/BoosterType.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"

// A single-player match root on a manual clock over the game's own data directory (so the booster templates and
// the agent resolve), with the asset manager, game data, analytics handler and routine helper the game registers,
// and a team table: "s" a seeker, "h" (this client's) and "r" hiders. Its driver walks the booster table every
// frame, as the match root does in a timed phase (the root's own frame is off).
namespace BoosterTest {

namespace Engine = Korvel::Engine;
namespace Hushling = Korvel::Hushling;
namespace Booster = Korvel::Hushling::Booster;
using Engine::GameObject;
using Engine::Vector3;
using Hushling::Players::PlayerController;
using Korvel::Utilities::SharedContext;

class Driver final : public Engine::Component {
public:
    std::function<void()> step;

protected:
    void Update() override {
        if (step)
            step();
    }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct World {
    Hushling::Team::TeamController teams{nullptr, nullptr};
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime);
    Korvel::AssetManagement::AssetManager assets{std::make_unique<Korvel::AssetManagement::AddressableService>()};
    SharedContext::Registration assetRegistration =
        SharedContext::Register<Korvel::AssetManagement::AssetManager>(&assets);
    Hushling::GameData::GameDataManager* data = nullptr;
    SharedContext::Registration dataRegistration;
    Hushling::EngineServicesHub::HushlingAnalyticsHandler* analytics = nullptr;
    Hushling::Gameplay::GameplayController* gameplay = nullptr;
    Driver* driver = nullptr;
    bool drive = true;

    explicit World(const std::string& overrides = "") {
        data = GameObject::Create("GameData")->AddComponent<Hushling::GameData::GameDataManager>();
        dataRegistration = SharedContext::Register<Hushling::GameData::GameDataManager>(data);
        EXPECT_TRUE(data->ParseDocument(ReadFile(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json")));
        if (!overrides.empty()) {
            EXPECT_TRUE(data->ParseDocument(overrides));
        }
        GameObject::Create("CoroutineHelper")->AddComponent<Hushling::Utilities::CoroutineHelper>();
        analytics = GameObject::Create("Analytics")->AddComponent<Hushling::EngineServicesHub::HushlingAnalyticsHandler>();
        Hushling::Team::PlayerTeamTable start;
        start.Set("s", Hushling::Team::PlayerTeam::Seeker);
        start.Set("h", Hushling::Team::PlayerTeam::Hider);
        start.Set("r", Hushling::Team::PlayerTeam::Hider);
        teams.AssignTeam(start, std::nullopt);
        Korvel::Platform::Assets::AssetSystem::Of(runtime);
        gameplay = GameObject::Create("Gameplay")->AddComponent<Hushling::Gameplay::GameplayController>();
        // The root's own frame would walk the table too (it leaves Loading for End in this bare match).
        gameplay->SetEnabled(false);
        driver = GameObject::Create("Driver")->AddComponent<Driver>();
        driver->step = [this] {
            if (drive && gameplay != nullptr && !gameplay->IsDestroyed())
                Boosters().UpdateLogic();
        };
    }

    Booster::BoosterController& Boosters() const { return *gameplay->GetBoosterController(); }
    void Frame(double dt = 1.0 / 60) { runtime.StepFor(1, dt); }
    void Frames(int n, double dt = 1.0 / 60) { runtime.StepFor(n, dt); }
    bool FramesUntil(const std::function<bool()>& done, int limit = 300) {
        for (int i = 0; i < limit && !done(); ++i)
            Frame();
        return done();
    }

    // A character tagged "Player" with a capsule, on the team the table gives it.
    PlayerController* Player(const std::string& id, bool isLocal, const Vector3& at = {0, 0, 0}) {
        auto* object = GameObject::Create("Character-" + id);
        object->SetTag("Player");
        object->transform().SetPosition(at);
        auto* capsule = object->AddComponent<Engine::CapsuleCollider>();
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.6f);
        capsule->SetCenter(Vector3(0, 0.8f, 0));
        auto* player = object->AddComponent<PlayerController>();
        player->InitWithoutAgent(id, isLocal, &teams, gameplay);
        return player;
    }
    // A booster record of the kind with the duration.
    static std::shared_ptr<const Hushling::GameData::BoosterData> Record(const Booster::BoosterType* type,
                                                                       float duration, const std::string& id = "") {
        auto record = std::make_shared<Hushling::GameData::BoosterData>();
        record->Type = type;
        record->Duration = duration;
        record->ID = id.empty() ? "booster_" + std::string(type->ShortName()) + "_test" : id;
        return record;
    }
    // A use on this client, as the applied Boost record starts it.
    Hushling::Utilities::Guid Use(PlayerController* player, const Booster::BoosterType* type, float duration) {
        const auto id = Hushling::Utilities::Guid::NewGuid();
        Boosters().ActivateBooster(id, player, Record(type, duration));
        return id;
    }
    // A flat walkable floor of the size around the origin, its top at y = 0.
    void Floor(float width, float depth) {
        using namespace Korvel::Platform::Navigation;
        BoxSource floor;
        floor.matrix = Engine::Matrix4x4::Translate(Vector3(0, -0.5f, 0));
        floor.size = Vector3(width, 1, depth);
        NavMeshBuildRequest request;
        request.bounds = Bounds{Vector3(0, 0, 0), Vector3(width + 4, 10, depth + 4)};
        request.sources.boxes = {floor};
        auto built = BuildNavMeshData(request);
        ASSERT_TRUE(built->Succeeded()) << built->error;
        NavigationWorld::Of(runtime).AddData(built);
    }
    int Events(const std::string& prefix) const {
        int count = 0;
        for (const auto& line : analytics->SentEvents())
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    bool Logged(const std::string& text) const { return log.Contains(text); }
    std::string LogText() const {
        std::string text;
        for (const auto& entry : log.Entries())
            text += std::string(Engine::ToString(entry.severity)) + ": " + entry.message + "\n";
        return text;
    }
};

}  // namespace BoosterTest
