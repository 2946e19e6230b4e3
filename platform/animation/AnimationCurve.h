#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace Korvel::Platform::Animation {

// One key of a curve: value at time (seconds), with the slopes on its two sides (value per second).
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// A float over time through cubic Hermite segments between keys. Before the first key it holds the first value,
// after the last the last value; an empty curve is 0 everywhere.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Keys are kept sorted by time; a key at the time of an existing one replaces it.
    void AddKey(const Keyframe& key);
    const std::vector<Keyframe>& keys() const { return keyList; }
    size_t length() const { return keyList.size(); }
    float Evaluate(float time) const;

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    // Data form: [{"time": t, "value": v, "in_tangent": a, "out_tangent": b}, ...]; tangents default to 0, or to
    // the straight line to the neighbours when "linear": true stands beside "keys". Throws on a wrong shape.
    static AnimationCurve FromJson(const nlohmann::json& keys, bool linear);

private:
    std::vector<Keyframe> keyList;
};

}  // namespace Korvel::Platform::Animation
