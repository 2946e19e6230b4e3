#pragma once

#include <vector>

namespace Korvel::Platform::Audio {

// How a 3D voice fades with its distance to the listener (the values are those stored in data).
enum class RolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

// A custom roll-off: gain by distance / maxDistance, linear between keys, held flat before the first key and
// after the last. Without keys the gain is 1.
class RolloffCurve {
public:
    struct Key {
        float distance;  // 0..1, a fraction of maxDistance
        float gain;      // 0..1
    };
    RolloffCurve() = default;
    // Keys are sorted by distance; gains are clamped to 0..1.
    explicit RolloffCurve(std::vector<Key> keys);
    float Evaluate(float normalizedDistance) const;
    const std::vector<Key>& keys() const { return curveKeys; }

private:
    std::vector<Key> curveKeys;
};

// Gain 0..1 of a 3D voice at `distance` from the listener:
//   Logarithmic: 1 within minDistance, then minDistance / distance, held at its maxDistance value beyond it;
//   Linear:      1 within minDistance, falling in a straight line to 0 at maxDistance, 0 beyond;
//   Custom:      curve.Evaluate(distance / maxDistance).
float DistanceAttenuation(RolloffMode mode, float distance, float minDistance, float maxDistance,
                          const RolloffCurve& curve);

}  // namespace Korvel::Platform::Audio
