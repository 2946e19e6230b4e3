/*
 * Keeps keyframes sorted by time and interpolates between neighbours with a cubic Hermite curve.
 * Every way of building a curve goes through AddKey, and Evaluate relies on the order and distinct
 * times it maintains.
 */
#include "platform/animation/AnimationCurve.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace Korvel::Platform::Animation {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    for (const Keyframe& k : keys)
        AddKey(k);
}

// A key at an existing time replaces the old one, so the last duplicate wins and no segment has
// zero duration.
void AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::lower_bound(keyList.begin(), keyList.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keyList.end() && it->time == key.time)
        *it = key;
    else
        keyList.insert(it, key);
}

float AnimationCurve::Evaluate(float time) const {
    if (keyList.empty())
        return 0.0f;
    if (time <= keyList.front().time)
        return keyList.front().value;
    if (time >= keyList.back().time)
        return keyList.back().value;
    // The two checks above hold the time strictly between the first and last key, so `next` has a
    // key before it and is never the end.
    auto next = std::upper_bound(keyList.begin(), keyList.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float dt = b.time - a.time;
    float t = (time - a.time) / dt;
    float t2 = t * t;
    float t3 = t2 * t;
    float h00 = 2 * t3 - 3 * t2 + 1;
    float h10 = t3 - 2 * t2 + t;
    float h01 = -2 * t3 + 3 * t2;
    float h11 = t3 - t2;
    // Tangents are slopes per second while t runs from 0 to 1, hence the factor dt. From (0, 0) to
    // (2, 10) with flat tangents, time 0.5 gives t = 0.25, h01 = 0.15625 and the value 1.5625.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    // With equal times the slope is 0 and the second key replaces the first, leaving a constant
    // valueEnd.
    float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
    return AnimationCurve({{timeStart, valueStart, 0.0f, slope}, {timeEnd, valueEnd, slope, 0.0f}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    return AnimationCurve({{timeStart, valueStart, 0.0f, 0.0f}, {timeEnd, valueEnd, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::FromJson(const nlohmann::json& keys, bool linear) {
    std::vector<Keyframe> list;
    // Throws when `keys` is not an array or a key lacks its time or value; the caller must catch
    // it.
    for (const auto& k : keys.get_ref<const nlohmann::json::array_t&>()) {
        Keyframe key;
        key.time = k.at("time").get<float>();
        key.value = k.at("value").get<float>();
        key.inTangent = k.value("in_tangent", 0.0f);
        key.outTangent = k.value("out_tangent", 0.0f);
        list.push_back(key);
    }
    AnimationCurve curve(std::move(list));
    if (linear) {
        auto& ks = curve.keyList;
        for (size_t i = 0; i + 1 < ks.size(); ++i) {
            // Runs on the sorted keys and overrides any tangents given in the data. Keys (0, 0),
            // (1, 4), (3, 0) give slopes 4 and -2, so the middle key enters with 4 and leaves with
            // -2.
            float slope = (ks[i + 1].value - ks[i].value) / (ks[i + 1].time - ks[i].time);
            ks[i].outTangent = slope;
            ks[i + 1].inTangent = slope;
        }
    }
    return curve;
}

}  // namespace Korvel::Platform::Animation
