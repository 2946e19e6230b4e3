/*
 * Names the animation types without defining them, so a header that needs just pointers or
 * references to them can skip the full definitions.
 */
#pragma once

namespace Korvel::Platform::Animation {

struct Keyframe;
class AnimationCurve;
struct AnimationEvent;
struct CurveBinding;
class AnimationClip;
struct AnimatorControllerParameter;
struct AnimatorCondition;
struct AnimatorTransition;
struct AnimatorStateData;
struct AnimatorLayerData;
class AnimatorController;
class RuntimeAnimatorController;
class AnimatorOverrideController;
struct AnimatorStateInfo;
class Animator;
class AnimationSystem;

}  // namespace Korvel::Platform::Animation
