#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"

namespace Korvel::Platform::Animation {

// The one 32-bit hash of state, parameter and layer names: FNV-1a over the name's UTF-8 bytes (offset basis
// 2166136261, prime 16777619), read as a signed 32-bit integer. Stable across runs and machines, so peers and data
// may carry it.
int32_t StringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = 0;  // index into the controller's parameters
    float threshold = 0.0f;
};

// Leaves its state when every condition holds and, with an exit time, once the state's normalised time reaches
// exitTime (for a looping state with exitTime below 1: each time a loop passes that fraction).
struct AnimatorTransition {
    static constexpr int Exit = -1;  // destination: back to the layer's default state

    int destination = Exit;  // state index in the layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    // Fade length: seconds with a fixed duration, else a fraction of the source state's length.
    bool hasFixedDuration = true;
    float duration = 0.0f;
    float offset = 0.0f;  // normalised start time in the destination
    // Any-state transitions only: whether one may restart the state it leads to while that state plays.
    bool canTransitionToSelf = true;
};

struct AnimatorStateData {
    std::string name;
    int32_t nameHash = 0;
    int32_t fullPathHash = 0;  // hash of "<layer>.<state>"
    int clip = -1;             // index into the controller's clips; -1 plays nothing for 1 s
    float speed = 1.0f;
    bool loop = false;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayerData {
    std::string name;
    float defaultWeight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorStateData> states;
    std::vector<AnimatorTransition> anyStateTransitions;
};

class AnimatorController;

// What an animator plays from: a controller, or a controller with some clips swapped. Clips are looked up each
// frame, so a swap applies from the next animator step.
class RuntimeAnimatorController {
public:
    virtual ~RuntimeAnimatorController() = default;
    virtual const AnimatorController& controller() const = 0;
    // nullptr for an index out of range or a clip that failed to load.
    virtual const AnimationClip* Clip(int index) const = 0;
    std::vector<const AnimationClip*> animationClips() const;
};

// Immutable once loaded; shared by every animator that plays it.
class AnimatorController final : public RuntimeAnimatorController {
public:
    std::string name;
    std::string source;  // the file it came from, for log lines
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorLayerData> layers;
    // Clips by name, in name order; a clip that failed to load keeps its name and a nullptr.
    std::vector<std::string> clipNames;
    std::vector<std::shared_ptr<const AnimationClip>> clips;

    const AnimatorController& controller() const override { return *this; }
    const AnimationClip* Clip(int index) const override;

    // -1 when absent.
    int FindParameter(int32_t nameHash) const;
    int FindClip(std::string_view clipName) const;
    // Matches the state's short name hash or its full path hash.
    int FindState(int layer, int32_t hash) const;

    // Builds a controller from its data form:
    //   {"name", "parameters": [{"name", "type": "float|int|bool|trigger", "default"}],
    //    "clips": {"<clip name>": "<file relative to clipDirectory>" | {<clip>}},
    //    "layers": [{"name", "weight", "default_state", "states": [{"name", "clip", "speed", "loop",
    //                "transitions": [<transition>]}], "any_state_transitions": [<transition>]}]}
    //   <transition>: {"to": "<state>" | "exit", "conditions": [{"parameter", "mode", "threshold"}],
    //                  "has_exit_time", "exit_time", "fixed_duration", "duration", "offset",
    //                  "can_transition_to_self"}
    //   condition modes: "if", "if_not" (bool, trigger), "greater", "less", "equals", "not_equal" (float, int).
    // Bad entries (a transition naming an unknown parameter or state, a clip that is missing or refused, a
    // state naming an unknown clip, a duplicate name) are logged with `source` and the entry's name and skipped;
    // the rest loads. Never nullptr.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& data, std::string source,
                                                        const std::string& clipDirectory);
    // Reads a controller file; clip files are found relative to its folder. nullptr (logged) when the file cannot
    // be read or parsed.
    static std::shared_ptr<AnimatorController> Load(const std::string& path);
};

}  // namespace Korvel::Platform::Animation
