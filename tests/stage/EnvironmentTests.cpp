/*
 * Checks how match states turn into a day or night look: UpdateCycle sets off the fade between two
 * volumes, the switch of the stage's and player's lights, and two events. The fixture starts in
 * full daylight and subscribes after Init, so its records hold only what a test sets off. Lights
 * and events are read straight after the call, while the fade needs frames, so tests wait for it
 * to finish before they compare final weights. The last test drives a single light without a day
 * cycle.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/match/gameplay/GameplayState.h"
#include "game/stage/environment/DayCycleController.h"
#include "game/stage/environment/ILightVfxHandler.h"
#include "game/stage/environment/LightVfx.h"
#include "game/stage/environment/LightVolumnController.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Volume.h"
#include "tests/stage/StageTestWorld.h"

namespace {

using namespace Korvel::Hushling;
using namespace StageTest;
using State::GameplayState;
using Stage::DayCycleController;
using Stage::LightVfx;
using Stage::LightVolumnController;
using Team::PlayerRole;
using Volume = Korvel::Platform::Render::Volume;

struct PlayerLights final : Engine::Component, Stage::ILightVfxHandler {
    // A list tells "never called" from "called with false", which one flag could not.
    std::vector<bool> calls;
    void SetActiveLightVfx(bool isDay) override { calls.push_back(isDay); }
};

// A stage: the day cycle, its two volumes (day 1, night 0), one light of each set with a mesh object each, and a
// player's lights.
struct DayWorld : World {
    Engine::GameObject* root = Child(nullptr, "DayCycle");
    Volume* day = Child(root, "Day")->AddComponent<Volume>();
    Volume* night = Child(root, "Night")->AddComponent<Volume>();
    LightVolumnController* lights = root->AddComponent<LightVolumnController>();
    DayCycleController* cycle = root->AddComponent<DayCycleController>();
    Engine::GameObject* dayMesh = nullptr;
    Engine::GameObject* nightMesh = nullptr;
    PlayerLights* player = Child(nullptr, "Player")->AddComponent<PlayerLights>();
    std::vector<std::pair<int, bool>> cycles;
    std::vector<std::pair<bool, PlayerRole>> locals;

    DayWorld() {
        day->SetWeight(1);
        night->SetWeight(0);
        lights->dayVolume.Reset(day);
        lights->nightVolume.Reset(night);
        cycle->lightVolumnController.Reset(lights);
        dayMesh = AddLight(true);
        nightMesh = AddLight(false);
        // Runs after the volumes, the references and both lights are in place, so whatever it
        // looks up is there. An event raised in here would not be recorded, because the
        // subscriptions follow.
        cycle->Init(nullptr);
        cycle->CycleUpdated.Subscribe(this, [this](int s, bool d) { cycles.emplace_back(s, d); });
        cycle->LocalCycleUpdated.Subscribe(this, [this](bool d, PlayerRole r) { locals.emplace_back(d, r); });
    }
    // Returns the mesh object because its active flag shows whether the light is on. `isDayLight`
    // is set after AddComponent, so Awake has already run with the default value.
    Engine::GameObject* AddLight(bool isDay) {
        auto* object = Child(root, isDay ? "DayLight" : "NightLight");
        auto* mesh = Child(object, "Mesh");
        auto* vfx = object->AddComponent<LightVfx>();
        vfx->isDayLight = isDay;
        vfx->meshs.emplace_back(mesh);
        return mesh;
    }
};

TEST(DayCycle, StatesDriveTheFadeTheLightsAndTheEvents) {
    struct Case {
        std::vector<int> states;
        bool fading;
        bool dayActive;
        size_t events;
    };
    // The world starts by day, so only the night states begin a fade. Day states raise both events
    // without a fade, once per call, so the second case expects two. Start, Result and Pause
    // change nothing and raise nothing.
    const std::vector<Case> cases = {
        {{GameplayState::PreDay1}, false, true, 1},
        {{GameplayState::PreDay1, GameplayState::PlayDay1}, false, true, 2},
        {{GameplayState::PreNight1}, true, false, 1},
        {{GameplayState::PlayNight1}, true, false, 1},
        {{GameplayState::PlayDay2}, false, true, 1},
        {{GameplayState::Start}, false, true, 0},
        {{GameplayState::Result}, false, true, 0},
        {{GameplayState::Pause}, false, true, 0},
    };
    for (const Case& c : cases) {
        DayWorld w;
        for (int state : c.states)
            w.cycle->UpdateCycle(state, true, PlayerRole::Hider);
        SCOPED_TRACE(c.states.back());
        EXPECT_EQ(w.lights->IsFading(), c.fading);
        EXPECT_EQ(w.lights->IsDayTimeActive(), c.dayActive);
        EXPECT_EQ(w.cycles.size(), c.events);
        EXPECT_EQ(w.locals.size(), c.events);
        // The player's lights are told only when the time of day changes, so the expected number
        // of calls follows the fade and not the events.
        EXPECT_EQ(w.player->calls.size(), c.fading ? 1u : 0u);
        if (c.events > 0) {
            EXPECT_EQ(w.cycles.back(), std::make_pair(c.states.back(), c.dayActive));
        }
    }
}

TEST(DayCycle, NightSwitchesTheLightsAtTheStartAndFadesToWholeWeights) {
    DayWorld w;
    w.Frames(1);
    EXPECT_TRUE(w.dayMesh->activeSelf());
    w.cycle->UpdateCycle(GameplayState::PreNight1, false, PlayerRole::Seeker);
    EXPECT_FALSE(w.dayMesh->activeSelf());
    EXPECT_TRUE(w.nightMesh->activeSelf());
    EXPECT_EQ(w.player->calls, std::vector<bool>{false});
    EXPECT_TRUE(w.locals.empty()) << "not the local player";
    ASSERT_EQ(w.cycles.size(), 1u);
    // Reads the weight partway through. With the wait below, the whole fade has to end within 160
    // frames.
    w.Frames(50);
    EXPECT_GT(w.day->weight(), 0.3f);
    EXPECT_LT(w.day->weight(), 0.7f);
    EXPECT_TRUE(w.FramesUntil([&] { return !w.lights->IsFading(); }, 110));
    // Exact comparison: the fade has to finish by setting 0 and 1, not by stopping close to them.
    EXPECT_EQ(w.day->weight(), 0.0f);
    EXPECT_EQ(w.night->weight(), 1.0f);
}

TEST(DayCycle, AFadeOverAnotherEndsOnOneAndZero) {
    DayWorld w;
    w.cycle->UpdateCycle(GameplayState::PreNight1, true, PlayerRole::Hider);
    w.Frames(30);
    // Turns back a fade that has run for 30 frames, when the night volume has not reached full
    // weight yet.
    w.cycle->UpdateCycle(GameplayState::PlayDay2, true, PlayerRole::Hider);
    EXPECT_TRUE(w.FramesUntil([&] { return !w.lights->IsFading(); }, 200));
    // Gives a leftover of the first fade time to show itself: if it were still running, it would
    // pull the weights back towards night.
    w.Frames(120);
    EXPECT_EQ(w.day->weight(), 1.0f);
    EXPECT_EQ(w.night->weight(), 0.0f);
    EXPECT_TRUE(w.dayMesh->activeSelf());
    EXPECT_FALSE(w.nightMesh->activeSelf());
}

TEST(DayCycle, AGhostsClientGetsRoleGhostAndTheStateOnlyWithCycleUpdated) {
    DayWorld w;
    w.cycle->UpdateCycle(GameplayState::PlayNight1, true, PlayerRole::Ghost);
    EXPECT_EQ(w.locals, (std::vector<std::pair<bool, PlayerRole>>{{false, PlayerRole::Ghost}}));
    EXPECT_EQ(w.cycles, (std::vector<std::pair<int, bool>>{{GameplayState::PlayNight1, false}}));
    // The short form repeats the last started state, here none: nothing.
    w.cycle->UpdateCycle(true, PlayerRole::Ghost);
    // The long form above was given PlayNight1, but that does not make it the last started state,
    // so the count stays at the one event from that call.
    EXPECT_EQ(w.cycles.size(), 1u);
}

TEST(DayCycle, ANonPositiveFadeSpeedSetsTheWeightsAtOnce) {
    DayWorld w;
    // A fade that advances by speed times time would never end at speed 0, so the weights have to
    // be set directly.
    w.lights->fadeSpeed = 0;
    w.cycle->UpdateCycle(GameplayState::PreNight1, true, PlayerRole::Hider);
    w.Frames(2);
    EXPECT_FALSE(w.lights->IsFading());
    EXPECT_EQ(w.day->weight(), 0.0f);
    EXPECT_EQ(w.night->weight(), 1.0f);
}

TEST(LightVfx, StageDaySetPlaysAtCreationAndTheNightSetStaysAsItIs) {
    World w;
    auto* object = World::Child(nullptr, "Light");
    auto* particles = object->AddComponent<Korvel::Platform::Render::ParticleSystem>();
    auto* vfx = object->AddComponent<LightVfx>();
    vfx->particles.emplace_back(particles);
    w.Frames(1);
    // Awake ran before the field was set: a fresh day light plays when switched to day.
    vfx->SetActiveVfx(true);
    EXPECT_TRUE(particles->isEmitting());
    vfx->SetActiveVfx(false);
    EXPECT_FALSE(particles->isEmitting());
    EXPECT_FALSE(vfx->IsLightUpState()) << "a stage light has no match";
}

}  // namespace
