#pragma once

#include <memory>
#include <string>

#include "game/core/utilities/CoroutineHelper.h"
#include "platform/animation/AnimatorController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsWorld.h"

namespace ViewTest {

// A runtime on its manual clock, reading the project's data folder, with the shared routine runner; each frame
// runs exactly one physics step.
struct World {
    Korvel::Engine::Runtime runtime{
        nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    Korvel::Engine::PhysicsWorld& physics = Korvel::Engine::PhysicsWorld::Of(runtime);
    Korvel::Hushling::Utilities::CoroutineHelper* helper =
        Korvel::Engine::GameObject::Create("CoroutineHelper")
            ->AddComponent<Korvel::Hushling::Utilities::CoroutineHelper>();

    float Dt() const { return static_cast<float>(runtime.Clock().fixedDeltaTime); }
    void Frames(int n = 1) { runtime.StepFor(n, runtime.Clock().fixedDeltaTime); }
};

// The match's camera controller as the project ships it.
inline std::shared_ptr<Korvel::Platform::Animation::AnimatorController> CameraRigController() {
    return Korvel::Platform::Animation::AnimatorController::Load(std::string(HUSHLING_DATA_DIR) +
                                                                 "/animation/GameplayCamera.controller.json");
}

}  // namespace ViewTest
