/*
 * Drives an animator by triggers and hashed states, and swaps its clips at run time. An override
 * request first gives the animator an override controller, then has the loader fetch the clips,
 * then enters them by name in the pair list and hands the whole list to the controller. The
 * override controller and the pair list are built once and shared by later requests, so swaps add
 * up.
 */
#include "game/players/animation/AnimationController.h"

#include "game/core/utilities/AnimatorExtension.h"
#include "game/players/animation/AnimationClipOverrides.h"
#include "game/players/animation/AnimationLoader.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorOverrideController.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Animation {

using Platform::Animation::AnimationClip;
using Platform::Animation::Animator;
using Platform::Animation::AnimatorController;
using Platform::Animation::AnimatorOverrideController;

AnimationController::AnimationController() = default;
AnimationController::~AnimationController() = default;

void AnimationController::Fields(Engine::FieldVisitor& v) {
    v("animator", animator);
}

// Resolved anew on each call and not stored, so an animator that is added or removed later is
// taken into account by the next play.
Animator* AnimationController::GetAnimator() const {
    if (auto* set = animator.Get())
        return set;
    if (IsDestroyed() || gameObject() == nullptr)
        return nullptr;
    if (auto* own = gameObject()->GetComponent<Animator>())
        return own;
    return gameObject()->GetComponentInChildren<Animator>(true);
}

void AnimationController::Init() {
    animationLoader = std::make_unique<AnimationLoader>();
}

void AnimationController::PlayAnimation(int32_t key, bool resetTrigger) {
    Animator* target = GetAnimator();
    if (target == nullptr)
        return;
    // Triggers set earlier and not yet used up could otherwise still start their own transitions
    // alongside this one.
    if (resetTrigger)
        Utilities::AnimatorExtension::ResetAllTriggers(target);
    target->SetTrigger(key);
}

void AnimationController::Play(int32_t stateNameHash, int layer, float normalizedTime) {
    if (Animator* target = GetAnimator())
        target->Play(stateNameHash, layer, normalizedTime);
}

bool AnimationController::EnsureOverrideController(Animator& target) {
    if (!animatorOverrideController) {
        // The new controller is built over the plain controller, not over an override controller
        // found on the animator. The pairs of that one are copied and it stays unmodified: an
        // earlier swap of clip A for clip B becomes the same A and B pair here.
        auto current = target.runtimeAnimatorController();
        std::shared_ptr<const AnimatorController> base;
        std::shared_ptr<const AnimatorOverrideController> previous;
        if ((previous = std::dynamic_pointer_cast<const AnimatorOverrideController>(current)))
            base = previous->runtimeAnimatorController();
        else
            base = std::dynamic_pointer_cast<const AnimatorController>(current);
        if (!base)
            return false;
        animatorOverrideController = std::make_shared<AnimatorOverrideController>(base);
        // Another driver's swaps on the same animator stay.
        if (previous)
            animatorOverrideController->ApplyOverrides(previous->GetOverrides());
        target.SetRuntimeAnimatorController(animatorOverrideController);
    }
    // Filled only after the earlier swaps were copied in. ApplyOverrides later gets this full
    // list, so a swap missing here would be missing there too.
    if (!clipOverrides) {
        clipOverrides = std::make_unique<AnimationClipOverrides>(animatorOverrideController->overridesCount());
        clipOverrides->Fill(*animatorOverrideController);
    }
    return true;
}

Engine::Task<> AnimationController::OverrideAnimation(std::vector<std::string> paths) {
    Animator* target = GetAnimator();
    if (target == nullptr || !EnsureOverrideController(*target)) {
        Engine::Log::Error("[" + TypeName() + "] OverrideAnimation : '" + (gameObject() ? gameObject()->name() : "") +
                           "' has no animator with a controller; no clip is swapped");
        co_return;
    }
    if (!animationLoader)
        Init();
    // Taken before the wait, because a bare `this` cannot be tested once the component is gone;
    // members are used again only after the check below.
    Engine::Ref<AnimationController> self(this);
    auto loading = animationLoader->LoadAnimations(std::move(paths));
    std::vector<AnimationLoader::ClipRef> clips = co_await loading;
    if (!self)
        co_return;
    for (auto& clip : clips) {
        if (clip)  // a clip that did not load is skipped; the loader logged it
            clipOverrides->Set(clip->name, clip);
    }
    // One application after the loop covers all the clips; when none loaded, it hands over the
    // pairs as they were.
    animatorOverrideController->ApplyOverrides(clipOverrides->Pairs());
}

void AnimationController::Dispose() {
    if (animationLoader)
        animationLoader->ReleaseAssets();
}

}  // namespace Korvel::Hushling::Animation
