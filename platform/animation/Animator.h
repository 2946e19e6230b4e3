#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Animation {

struct CurveTarget;

enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct AnimatorStateInfo {
    int32_t fullPathHash = 0;
    int32_t shortNameHash = 0;
    // Loops played so far plus the fraction of the current one; past 1 for a state that has played through.
    float normalizedTime = 0.0f;
    float length = 0.0f;  // seconds of one loop at speed 1
    float speed = 1.0f;
    bool loop = false;

    // Against the short name or the "<layer>.<state>" path.
    bool IsName(std::string_view name) const;
};

struct AnimatorTransitionInfo {
    float normalizedTime = 0.0f;  // 0..1 through the fade
    float duration = 0.0f;        // seconds
};

// Plays a controller on its object: per layer a current state and, during a fade, the next one. Stepped once per
// frame in the animation phase by the frame's scaled time (or unscaled, by updateMode) times `speed`, while
// enabled and active. Every event that a step crosses (loop wraps included, however many) calls its method on each
// component of this object that declares it (Component::ReceiveNamedCall), the outgoing state's events until its
// fade ends; a method no component declares is logged once per clip. Events fire for forward playback only. Clip curves write their fields after each
// step. Main thread only.
class Animator final : public Engine::Component {
public:
    Animator();
    ~Animator() override;

    // Editor fields: "controller" (a file under the data folder, loaded once per runtime), "speed",
    // "updateMode" (0 normal, 1 unscaled time), "keepAnimatorStateOnDisable".
    void Fields(Engine::FieldVisitor& visitor) override;

    static int32_t StringToHash(std::string_view name) { return Animation::StringToHash(name); }

    std::shared_ptr<const RuntimeAnimatorController> runtimeAnimatorController() const { return source; }
    // Starts every layer in its default state with the parameters at their defaults.
    void SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller);
    bool HasController() const { return source != nullptr; }

    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Without it, disabling the animator (or its object) drops its state: it restarts from the defaults.
    bool keepAnimatorStateOnDisable = false;

    // Parameters. Unknown names and wrong types are logged as warnings and change nothing (reads give defaults).
    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return static_cast<int>(parameters().size()); }
    void SetFloat(int32_t id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    float GetFloat(int32_t id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    void SetInteger(int32_t id, int value);
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    int GetInteger(int32_t id) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    void SetBool(int32_t id, bool value);
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    bool GetBool(int32_t id) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    // A trigger stays set until a transition that tests it is taken (which clears it) or it is reset.
    void SetTrigger(int32_t id);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int32_t id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    // Clears every trigger, so a show asked for before a hide cannot fire after it.
    void ResetAllTriggers();
    bool IsParameterControlledByCurve(int32_t) const { return false; }

    // Layers.
    int layerCount() const { return static_cast<int>(layers.size()); }
    int GetLayerIndex(std::string_view layerName) const;
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool HasState(int layer, int32_t stateHash) const;

    // Jumps to a state at once, ending any fade. layer -1: the first layer that has the state. A negative infinite
    // normalizedTime keeps the time of a state that already plays and starts any other at 0. Unknown states are
    // logged and change nothing.
    static constexpr float KeepTime = -std::numeric_limits<float>::infinity();
    void Play(int32_t stateHash, int layer = -1, float normalizedTime = KeepTime);
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = KeepTime) {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    // Fades into a state over a fraction of the current state's length (or seconds, in fixed time), starting it
    // at normalizedTimeOffset (fixedTimeOffset seconds); negative infinity starts it at 0. A fade that is already
    // under way hands over: its next state becomes the one faded out.
    void CrossFade(int32_t stateHash, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = KeepTime);
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = KeepTime) {
        CrossFade(StringToHash(stateName), normalizedTransitionDuration, layer, normalizedTimeOffset);
    }
    void CrossFadeInFixedTime(int32_t stateHash, float fixedTransitionDuration, int layer = -1,
                              float fixedTimeOffset = 0.0f);
    void CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration, int layer = -1,
                              float fixedTimeOffset = 0.0f) {
        CrossFadeInFixedTime(StringToHash(stateName), fixedTransitionDuration, layer, fixedTimeOffset);
    }

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // All zero when the layer is not fading.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // Back to the default states and parameter values; curve targets are looked up again.
    void Rebind();
    // Advances every layer by deltaTime seconds (before `speed`), as the frame step does.
    void Update(float deltaTime);

    // Internal to AnimationSystem.
    size_t systemIndex = SIZE_MAX;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Playback {
        int state = -1;
        float normalizedTime = 0.0f;
        bool fresh = true;  // events at exactly its start time are still due
    };
    struct Layer {
        Playback current;
        Playback next;
        bool inTransition = false;
        float transitionDuration = 0.0f;  // seconds
        float transitionElapsed = 0.0f;
        float weight = 1.0f;
    };
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };

    const AnimatorController* Data() const;
    const AnimatorStateData* State(int layer, int state) const;
    float StateLength(int layer, int state) const;
    int ResolveParameter(int32_t id, AnimatorControllerParameterType type, const char* what) const;
    int ResolveState(int32_t hash, int& layer) const;
    void ResetToDefaults();
    void EnsureLoaded();
    void StepLayer(int layerIndex, float deltaTime);
    // Advances a playback and fires the events it crosses; false when this animator died on the way.
    bool Advance(int layerIndex, Playback& playback, float deltaTime);
    bool FireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart, bool loop);
    bool TryTransitions(int layerIndex, float previousTime);
    bool ConditionsHold(const AnimatorTransition& transition) const;
    bool ExitTimeReached(const AnimatorTransition& transition, bool loop, float previous, float now) const;
    void TakeTransition(int layerIndex, const AnimatorTransition& transition);
    void BeginFade(int layerIndex, int state, float durationSeconds, float normalizedOffset);
    void ApplyCurves();
    AnimatorStateInfo Info(int layer, const Playback& playback) const;

    std::string controllerPath;
    std::shared_ptr<const RuntimeAnimatorController> source;
    std::vector<Layer> layers;
    std::vector<Value> values;
    std::vector<CurveTarget> bindings;
    bool needsReset = false;
    // Moves on with every jump, fade or reset, so a step notices when an event handler changed the playback.
    uint64_t epoch = 0;
};

}  // namespace Korvel::Platform::Animation
