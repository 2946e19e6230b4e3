/*
 * Keeps a list of replacement clips beside a base controller's clip list, index for index, and
 * answers a clip lookup with the replacement where one is set and the base clip otherwise. Setting
 * the base resizes and clears the list, so overrides are applied after it. Writers find their
 * slots by clip name or pointer; playback reads by index.
 */
#include "platform/animation/AnimatorOverrideController.h"

namespace Korvel::Platform::Animation {

namespace {
// Gives controller() something to refer to while no base is set; the static outlives the callers'
// references.
const AnimatorController& Empty() {
    static const AnimatorController empty;
    return empty;
}
}  // namespace

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> source) {
    SetRuntimeAnimatorController(std::move(source));
}

void AnimatorOverrideController::SetRuntimeAnimatorController(std::shared_ptr<const AnimatorController> source) {
    base = std::move(source);
    // Without a base the list is empty, so an index within its range implies a base. Clip and
    // GetOverrides rely on this when they use base unchecked.
    overrides.assign(base ? base->clips.size() : 0, nullptr);
}

const AnimatorController& AnimatorOverrideController::controller() const {
    return base ? *base : Empty();
}

const AnimationClip* AnimatorOverrideController::Clip(int index) const {
    if (index < 0 || index >= static_cast<int>(overrides.size()))
        return nullptr;
    return overrides[index] ? overrides[index].get() : base->Clip(index);
}

int AnimatorOverrideController::overridesCount() const {
    return static_cast<int>(overrides.size());
}

std::vector<AnimatorOverrideController::ClipPair> AnimatorOverrideController::GetOverrides() const {
    std::vector<ClipPair> out;
    for (size_t i = 0; i < overrides.size(); ++i)
        out.emplace_back(base->clips[i], overrides[i]);
    return out;
}

void AnimatorOverrideController::ApplyOverrides(const std::vector<ClipPair>& pairs) {
    if (!base)
        return;
    for (const auto& [source, replacement] : pairs) {
        if (!source)
            continue;
        // The scan goes on after a match, so clips sharing a name are all replaced. A later pair
        // overwrites an earlier one, and a null replacement clears the slot.
        for (size_t i = 0; i < base->clips.size(); ++i)
            if (base->clips[i] == source || (base->clips[i] && base->clipNames[i] == source->name))
                overrides[i] = replacement;
    }
}

bool AnimatorOverrideController::Set(std::string_view clipName, std::shared_ptr<const AnimationClip> clip) {
    int index = base ? base->FindClip(clipName) : -1;
    if (index < 0)
        return false;
    overrides[index] = std::move(clip);
    return true;
}

std::shared_ptr<const AnimationClip> AnimatorOverrideController::Get(std::string_view clipName) const {
    int index = base ? base->FindClip(clipName) : -1;
    if (index < 0)
        return nullptr;
    return overrides[index] ? overrides[index] : base->clips[index];
}

}  // namespace Korvel::Platform::Animation
