/*
 * Sets up a small running engine for the animation tests: a runtime over a data folder, the asset
 * manager in the shared registry and a CoroutineHelper for routines. Figure builds an object with
 * an animator and a driver; the test then starts something on the driver and steps frames until
 * the loads and routines behind it have finished. Playing gives the clip an animator uses now and
 * Clip the one held for an address, so a test can compare the two as pointers.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorOverrideController.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace AnimationTest {

namespace Engine = Korvel::Engine;
namespace Anim = Korvel::Platform::Animation;
using Korvel::Utilities::SharedContext;

// Writes editor fields from JSON, as a template does.
class JsonFields final : public Engine::FieldVisitor {
public:
    explicit JsonFields(nlohmann::json values) : values(std::move(values)) {}
    static void Apply(Engine::Component& component, nlohmann::json values) {
        JsonFields visitor(std::move(values));
        component.Fields(visitor);
    }

protected:
    // The component calls this for its value fields. A name absent from the JSON leaves the field
    // at its default, so an empty object changes nothing.
    void Value(std::string_view name, const ValueField& field) override {
        if (auto it = values.find(std::string(name)); it != values.end())
            field.read(*it);
    }
    void Reference(std::string_view, const ReferenceField&) override {}

private:
    nlohmann::json values;
};

// A runtime over the game's data folder with the services the drivers take from the registry: the asset manager
// and the shared routine runner.
struct AnimationWorld {
    explicit AnimationWorld(const char* data = HUSHLING_DATA_DIR)
        : runtime(nullptr, Engine::RuntimeOptions{.dataDirectory = data, .echoLog = false}) {}
    // Members are built in this order and destroyed in reverse. The runtime comes first because
    // the scope, the log capture and the helper object need it, and it must outlive them.
    Engine::Runtime runtime;
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};
    // Has to stand before assets: MakeService writes the pointer here while assets is being built.
    // Declared after it, the null initialiser would run later and wipe the pointer.
    Korvel::AssetManagement::AddressableService* service = nullptr;
    Korvel::AssetManagement::AssetManager assets{MakeService(service)};
    SharedContext::Registration registration = SharedContext::Register<Korvel::AssetManagement::AssetManager>(&assets);
    Korvel::Hushling::Utilities::CoroutineHelper* helper =
        Engine::GameObject::Create("CoroutineHelper")->AddComponent<Korvel::Hushling::Utilities::CoroutineHelper>();

    static std::unique_ptr<Korvel::AssetManagement::AddressableService> MakeService(
        Korvel::AssetManagement::AddressableService*& out) {
        auto made = std::make_unique<Korvel::AssetManagement::AddressableService>();
        out = made.get();
        return made;
    }

    void Frames(int n) { runtime.StepFor(n, 1.0 / 60); }
    // Adding 0.5 rounds to the nearest frame: 0.3 seconds is 18 frames, even if the product comes
    // out slightly below 18.
    void Seconds(double s) { runtime.StepFor(static_cast<int>(s * 60 + 0.5), 1.0 / 60); }
    // Steps one frame at a time and stops as soon as the task is done; a finished task costs no
    // frame. The default limit of 120 frames is two seconds.
    template <class T>
    bool Await(const Engine::Task<T>& task, int frames = 120) {
        for (int i = 0; i < frames && !task.IsCompleted(); ++i)
            Frames(1);
        return task.IsCompleted();
    }

    // An object with an animator playing the controller file and the driver T on it.
    template <class T>
    T* Figure(const std::string& controller, nlohmann::json fields = nlohmann::json::object()) {
        auto* go = Engine::GameObject::Create("Figure");
        auto* animator = go->AddComponent<Anim::Animator>();
        animator->SetRuntimeAnimatorController(Anim::AnimationSystem::Of(runtime).LoadController(controller));
        auto* driver = go->AddComponent<T>();
        // Applied after the component exists but before the caller's Init, so that Init already
        // finds the field values.
        JsonFields::Apply(*driver, std::move(fields));
        return driver;
    }

    // The clip the asset system holds for an address (what a driver's load of it got).
    std::shared_ptr<const Anim::AnimationClip> Clip(const std::string& address) {
        auto task = assets.Load<Anim::AnimationClip>(address);
        EXPECT_TRUE(Await(task)) << address;
        // A failed EXPECT does not stop the function, so the result is read only from a task that
        // finished without a fault; otherwise null is returned.
        return task.IsCompleted() && !task.IsFaulted() ? task.Result() : nullptr;
    }
};

// The clip an animator plays for a controller clip name: the override, else the controller's own.
inline std::shared_ptr<const Anim::AnimationClip> Playing(Anim::Animator& animator, const std::string& clipName) {
    auto current = animator.runtimeAnimatorController();
    // The override is tried first because, once a driver has swapped clips, the animator's
    // controller is the overriding one.
    if (auto over = std::dynamic_pointer_cast<const Anim::AnimatorOverrideController>(current))
        return over->Get(clipName);
    if (auto plain = std::dynamic_pointer_cast<const Anim::AnimatorController>(current)) {
        int i = plain->FindClip(clipName);
        return i >= 0 ? plain->clips[i] : nullptr;
    }
    return nullptr;
}

// A file that cannot be opened gives an empty string and no error, so the caller has to notice the
// failure.
inline std::string ReadData(const std::string& relative) {
    std::ifstream in(std::string(HUSHLING_DATA_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace AnimationTest
