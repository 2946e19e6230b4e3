#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/core/app/GameController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/navigation/NavigationWorld.h"
#include "tests/app/AppTestSupport.h"

namespace StageTest {

namespace Engine = Korvel::Engine;
using Engine::Quaternion;
using Engine::Vector3;

// A bare runtime on the manual clock, current for the test's scope, with its navigation building on the calling
// thread so a build lands in the frame after it starts.
struct World {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    Korvel::Platform::Navigation::NavigationWorld& navigation =
        Korvel::Platform::Navigation::NavigationWorld::Of(runtime);
    Engine::LogCapture log{runtime.Logs()};

    World() { navigation.workerThreads = false; }
    void Frames(int n) { runtime.StepFor(n, 1.0 / 60); }
    bool FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i)
            Frames(1);
        return done();
    }
    static Engine::GameObject* Child(Engine::GameObject* parent, const std::string& name, Vector3 at = {}) {
        auto* child = Engine::GameObject::Create(name, parent != nullptr ? &parent->transform() : nullptr);
        child->transform().SetLocalPosition(at);
        return child;
    }
};

// The game booted to its main menu in a headless runtime: the asset manager, the catalogue and the stage
// templates are there.
struct BootedGame {
    AppTest::Game game;
    BootedGame() {
        game.Boot();
        EXPECT_TRUE(game.RunUntilState(Korvel::Hushling::MainGame::GameStateType::Login));
        game.Frames(2);
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i)
            game.Frames(1);
        return done();
    }
};

}  // namespace StageTest
