/*
 * Keeps the list of animators of one runtime and steps it from a callback in the frame's animation
 * phase. Each animator stores its own slot number, so leaving takes no search. Slots emptied
 * during a step stay null until the step ends, which keeps the loop's indexes valid. While
 * stepping, an animator hands its crossed events back to Dispatch, which calls the object's
 * components and reports whether the animator survived.
 */
#include "platform/animation/AnimationSystem.h"

#include <algorithm>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Platform::Animation {

AnimationSystem& AnimationSystem::Of(Engine::Runtime& runtime) {
    auto& system = runtime.Extension<AnimationSystem>();
    // A null runtime marks a system that was just made, so the phase callback is added once.
    if (system.runtime == nullptr)
        system.Attach(runtime);
    return system;
}

void AnimationSystem::Attach(Engine::Runtime& rt) {
    runtime = &rt;
    phaseToken = rt.AddPhaseCallback(Engine::FramePhase::Animation, [this] { Step(); });
}

AnimationSystem::~AnimationSystem() {
    // Clearing the index makes a surviving animator's OnDestroy and destructor skip Unregister.
    for (Animator* a : animators)
        if (a != nullptr)
            a->systemIndex = SIZE_MAX;
    // The callback captures this, so it must go before the object does.
    if (runtime != nullptr && phaseToken != 0)
        runtime->RemovePhaseCallback(phaseToken);
}

void AnimationSystem::Register(Animator* animator) {
    if (animator->systemIndex != SIZE_MAX)
        return;
    animator->systemIndex = animators.size();
    animators.push_back(animator);
}

void AnimationSystem::Unregister(Animator* animator) {
    size_t i = animator->systemIndex;
    // The slot must hold this very animator. An index of SIZE_MAX fails the test, so a second call
    // does nothing.
    if (i >= animators.size() || animators[i] != animator)
        return;
    animator->systemIndex = SIZE_MAX;
    animators[i] = nullptr;
    ++holes;
    if (!stepping)
        Compact();
}

// Closes the gaps in place and keeps the order: [A, null, C] becomes [A, C], and C's systemIndex
// drops from 2 to 1. The write position never passes the read position.
void AnimationSystem::Compact() {
    if (holes == 0)
        return;
    size_t out = 0;
    for (Animator* a : animators) {
        if (a == nullptr)
            continue;
        a->systemIndex = out;
        animators[out++] = a;
    }
    animators.resize(out);
    holes = 0;
}

void AnimationSystem::Step() {
    const Engine::TimeState& clock = runtime->Clock();
    float scaled = static_cast<float>(clock.deltaTime);
    float unscaled = static_cast<float>(clock.unscaledDeltaTime);
    stepping = true;
    // Animators woken during the step (by an event handler) wait for the next frame.
    size_t count = animators.size();
    for (size_t i = 0; i < count; ++i) {
        Animator* a = animators[i];
        if (a == nullptr || a->IsDestroyed() || !a->isActiveAndEnabled())
            continue;
        a->Update(a->updateMode == AnimatorUpdateMode::UnscaledTime ? unscaled : scaled);
    }
    stepping = false;
    Compact();
}

std::shared_ptr<const AnimatorController> AnimationSystem::LoadController(const std::string& relativePath) {
    if (auto it = controllers.find(relativePath); it != controllers.end())
        return it->second;
    std::shared_ptr<const AnimatorController> loaded;
    if (relativePath.find("..") != std::string::npos || (!relativePath.empty() && relativePath[0] == '/'))
        Engine::Log::Error("animator controller path " + relativePath + " leaves the data folder; refused");
    else
        loaded = AnimatorController::Load(runtime->DataDirectory() + "/" + relativePath);
    // A null result is stored too, so a failed path is neither read nor logged again.
    controllers.emplace(relativePath, loaded);
    return loaded;
}

bool AnimationSystem::Dispatch(Animator& animator, const AnimationClip& clip, const AnimationEvent& event) {
    Engine::GameObject* go = animator.gameObject();
    // Taken up front, so the liveness test after each call need not touch the animator, which a
    // handler may have destroyed.
    Engine::ObjectId id = animator.Id();
    auto keep = go->KeepAlive();
    bool declared = false;
    // By index: a handler may add components to the object.
    for (size_t i = 0; i < go->AllComponents().size(); ++i) {
        Engine::Component* c = go->AllComponents()[i].get();
        if (c == nullptr || c->IsDestroyed())
            continue;
        try {
            declared = c->ReceiveNamedCall(event.functionName, event.stringParameter) || declared;
        } catch (const std::exception& e) {
            // A method that threw does exist, so it must not be reported as having no receiver.
            declared = true;
            Engine::Log::Error("animation event \"" + event.functionName + "\" of clip \"" + clip.name +
                               "\" threw on object \"" + go->name() + "\": " + e.what());
        }
        if (!runtime->Objects().IsAlive(id))
            return false;
    }
    // The insert succeeds only for a new clip and method pair, which limits the warning to the
    // first time.
    if (!declared && undeclaredLogged.emplace(&clip, event.functionName).second)
        Engine::Log::Warning("animation event \"" + event.functionName + "\" of clip \"" + clip.name +
                             "\" has no receiver on object \"" + go->name() + "\"");
    return true;
}

}  // namespace Korvel::Platform::Animation
