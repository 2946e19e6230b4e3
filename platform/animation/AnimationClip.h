#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationCurve.h"

namespace Korvel::Platform::Animation {

// A named method the clip calls when playback crosses `time` (seconds from the clip's start), with an optional
// string.
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;
};

// A curve that writes one float into one field: the object at `path` below the animator's object ("" for that
// object itself), the component registered as `component` (or "GameObject" for its active flag, "Transform" for
// localPosition/localEulerAngles/localScale), the field as the component declares it, with ".x"/".y"/".z"/".w"
// (or a member name) to reach into a vector field.
struct CurveBinding {
    std::string path;
    std::string component;
    std::string field;
    AnimationCurve curve;
};

// What a state plays: a length, whether it loops, its events in time order and its curves. Immutable once built
// and shared by every animator and controller that names it.
class AnimationClip {
public:
    std::string name;
    float length = 1.0f;  // seconds, > 0
    bool loop = false;
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<CurveBinding> curves;

    // Builds a clip from its data form:
    //   {"name", "length", "loop", "events": [{"time", "function", "string"}],
    //    "curves": [{"path", "component", "field", "keys": [...], "linear"}]}
    // `source` names the file in log lines. A clip with a missing or negative length is refused (nullptr); an
    // event outside 0..length or a malformed event or curve is logged and skipped, the rest kept.
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& data, std::string_view source,
                                                   std::string_view fallbackName = {});
    // Reads a clip file; nullptr (logged) when it cannot be read or parsed.
    static std::shared_ptr<AnimationClip> Load(const std::string& path);
};

}  // namespace Korvel::Platform::Animation
