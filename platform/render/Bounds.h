/*
 * Stores a box as centre and half size, and derives its corners on demand. Growing the box goes
 * through those corners and back to centre form.
 */
#pragma once

#include "platform/engine/Math.h"

namespace Korvel::Platform::Render {

// An axis-aligned box by centre and half size.
struct Bounds {
    Engine::Vector3 center;
    Engine::Vector3 extents;

    Bounds() = default;
    // Takes the full size: (2, 4, 6) is stored as extents (1, 2, 3).
    Bounds(const Engine::Vector3& center, const Engine::Vector3& size) : center(center), extents(size * 0.5f) {}

    Engine::Vector3 size() const { return extents * 2.0f; }
    Engine::Vector3 min() const { return center - extents; }
    Engine::Vector3 max() const { return center + extents; }
    // On each axis lo must not exceed hi, or the extents turn negative and Contains fails for
    // every point.
    void SetMinMax(const Engine::Vector3& lo, const Engine::Vector3& hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    void Encapsulate(const Engine::Vector3& point) {
        SetMinMax(Engine::Vector3::Min(min(), point), Engine::Vector3::Max(max(), point));
    }
    // Two opposite corners are enough, because the box is axis-aligned.
    void Encapsulate(const Bounds& other) {
        Encapsulate(other.min());
        Encapsulate(other.max());
    }
    // Points on the border count as inside.
    bool Contains(const Engine::Vector3& p) const {
        Engine::Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // The box around this one after a transform (all eight corners).
    Bounds Transformed(const Engine::Matrix4x4& matrix) const;
};

}  // namespace Korvel::Platform::Render
