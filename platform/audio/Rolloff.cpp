/*
 * Turns a distance into a gain, either by a fixed formula or by a curve of keys. The curve is
 * sorted and clamped once on construction, so Evaluate can rely on ascending distances.
 */
#include "platform/audio/Rolloff.h"

#include <algorithm>

namespace Korvel::Platform::Audio {

RolloffCurve::RolloffCurve(std::vector<Key> keys) : curveKeys(std::move(keys)) {
    for (auto& key : curveKeys)
        key.gain = std::clamp(key.gain, 0.0f, 1.0f);
    // A stable sort keeps keys of equal distance in the order given, which decides the gains on
    // either side of a step.
    std::stable_sort(curveKeys.begin(), curveKeys.end(),
                     [](const Key& a, const Key& b) { return a.distance < b.distance; });
}

float RolloffCurve::Evaluate(float x) const {
    if (curveKeys.empty())
        return 1.0f;
    // Written negated so that NaN also gets the first key's gain.
    if (!(x > curveKeys.front().distance))
        return curveKeys.front().gain;
    if (x >= curveKeys.back().distance)
        return curveKeys.back().gain;
    for (size_t i = 1; i < curveKeys.size(); ++i) {
        const Key& a = curveKeys[i - 1];
        const Key& b = curveKeys[i];
        if (x <= b.distance) {
            float span = b.distance - a.distance;
            // With keys (0.2, 1.0) and (0.6, 0.5), x = 0.3 gives 1.0 - 0.5 * 0.1 / 0.4 = 0.875.
            return span <= 0 ? b.gain : a.gain + (b.gain - a.gain) * (x - a.distance) / span;
        }
    }
    return curveKeys.back().gain;
}

float DistanceAttenuation(RolloffMode mode, float distance, float minDistance, float maxDistance,
                          const RolloffCurve& curve) {
    distance = std::max(distance, 0.0f);
    minDistance = std::max(minDistance, 0.0f);
    maxDistance = std::max(maxDistance, minDistance);
    switch (mode) {
        case RolloffMode::Logarithmic: {
            float d = std::min(distance, maxDistance);
            // With minDistance 2, a voice 8 away gets 2 / 8 = 0.25.
            return d <= minDistance ? 1.0f : minDistance / d;
        }
        case RolloffMode::Linear:
            if (distance <= minDistance)
                return 1.0f;
            if (distance >= maxDistance)
                return 0.0f;
            // The two returns above leave minDistance < distance < maxDistance, so the divisor is
            // positive.
            return (maxDistance - distance) / (maxDistance - minDistance);
        case RolloffMode::Custom:
            return curve.Evaluate(maxDistance > 0 ? distance / maxDistance : 0.0f);
    }
    return 1.0f;
}

}  // namespace Korvel::Platform::Audio
