#pragma once

#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Animation {

// Where one curve of a clip writes, found once per animator (again after a rebind). The object and component are
// held by id: either may be destroyed while the clip plays, and a dead target is skipped.
struct CurveTarget {
    const CurveBinding* binding = nullptr;
    Engine::Ref<Engine::GameObject> object;
    Engine::Ref<Engine::Component> component;  // empty for the "GameObject" and "Transform" pseudo components
    bool found = false;
};

// A clip at a normalised time of its state.
struct CurveSample {
    const AnimationClip* clip = nullptr;
    bool loop = false;
    float normalizedTime = 0.0f;

    float Seconds() const;
};

// Writes the curves of `from`, blended towards those of `to` by weight (0: from alone) where both bind the same
// field; a field only one of them binds gets that one's value.
void ApplyClipCurves(Engine::GameObject& root, std::vector<CurveTarget>& cache, const CurveSample& from,
                     const CurveSample& to, float weight);

// Writes one value through the component's field visitor; false (logged once per target) when the path,
// component or field does not exist.
bool WriteCurveValue(Engine::GameObject& root, std::vector<CurveTarget>& cache, const CurveBinding& binding,
                     float value);

}  // namespace Korvel::Platform::Animation
