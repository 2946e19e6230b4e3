/*
 * Builds a small running game for an effect test: a runtime stepped by hand, the asset manager,
 * the shared routine runner and a three-player team table. A test creates a World first, then its
 * objects, and moves time through Frame, Frames or Await, so results depend on frame counts and
 * not on real time. The members are built in declaration order and torn down in reverse, and
 * several rely on that order. The log and name counters let a test check messages and pooled
 * copies from outside.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/effects/VfxLoader.h"
#include "game/effects/VfxPoolObject.h"
#include "game/match/rules/TeamController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace EffectsTest {

namespace Engine = Korvel::Engine;
namespace Hushling = Korvel::Hushling;
namespace Effects = Korvel::Hushling::Effects;
using Engine::GameObject;
using Engine::Vector3;
using Korvel::Utilities::SharedContext;

inline constexpr const char* kDead = "Character/Dead/Default/Dead";
inline constexpr const char* kTransToObject = "Character/TransToObject/Default/TransToObject";
inline constexpr const char* kTransToCharacter = "Character/TransToCharacter/Default/TransToCharacter";
inline constexpr const char* kReaperGhost = "Character/ReaperGhost/Default/ReaperGhost";

// A runtime over the game's data folder on a manual clock, with the asset manager and the shared routine runner
// the game registers, and a team table: "s" a seeker, "h" and "g" hiders.
struct World {
    World() : runtime(nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}) {
        Hushling::Team::PlayerTeamTable start;
        start.Set("s", Hushling::Team::PlayerTeam::Seeker);
        start.Set("h", Hushling::Team::PlayerTeam::Hider);
        start.Set("g", Hushling::Team::PlayerTeam::Hider);
        teams->AssignTeam(start, std::nullopt);
    }

    std::unique_ptr<Hushling::Team::TeamController> teams =
        std::make_unique<Hushling::Team::TeamController>(nullptr, nullptr);  // outlives the players
    Engine::Runtime runtime;
    // Entered before anything below creates an object, since GameObject::Create is not handed a
    // runtime and needs a current one.
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};
    // Must stand before `assets`: MakeService writes this pointer while `assets` is being built,
    // and a later declaration would set it back to null afterwards.
    Korvel::AssetManagement::AddressableService* service = nullptr;
    Korvel::AssetManagement::AssetManager assets{MakeService(service)};
    SharedContext::Registration registration = SharedContext::Register<Korvel::AssetManagement::AssetManager>(&assets);
    Hushling::Utilities::CoroutineHelper* helper =
        GameObject::Create("CoroutineHelper")->AddComponent<Hushling::Utilities::CoroutineHelper>();

    static std::unique_ptr<Korvel::AssetManagement::AddressableService> MakeService(
        Korvel::AssetManagement::AddressableService*& out) {
        auto made = std::make_unique<Korvel::AssetManagement::AddressableService>();
        out = made.get();
        return made;
    }

    // The hider "g" caught: now a ghost on the seeker side.
    void Catch(const std::string& id) {
        // Both tables hold only the caught player. The old side is passed along so the change
        // reads as hider to seeker and not as a first assignment, for which the constructor passes
        // nullopt.
        Hushling::Team::PlayerTeamTable now, before;
        now.Set(id, Hushling::Team::PlayerTeam::Seeker);
        before.Set(id, Hushling::Team::PlayerTeam::Hider);
        teams->AssignTeam(now, before);
    }

    void Frame(double dt = 1.0 / 60) { runtime.StepFor(1, dt); }
    void Frames(int n, double dt = 1.0 / 60) { runtime.StepFor(n, dt); }
    // Steps frames until the task is done, none if it already is. The limit of 120 frames, two
    // seconds by default, turns a task that hangs into a failed expectation and not an endless
    // loop.
    template <class T>
    T Await(const Engine::Task<T>& task, int frames = 120) {
        for (int i = 0; i < frames && !task.IsCompleted(); ++i)
            Frame();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
    bool Logged(const std::string& text) const { return log.Contains(text); }
    size_t LogCount(const std::string& text) const {
        size_t n = 0;
        for (const auto& entry : log.Entries())
            n += entry.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Matches the whole name, so asking for "Dead(Clone)-rented" leaves out copies lying in a
    // pool, whose names end in "-free".
    size_t Named(const std::string& name) const {
        size_t n = 0;
        for (auto* go : runtime.AllGameObjects())
            n += go->name() == name ? 1 : 0;
        return n;
    }
};

}  // namespace EffectsTest
