#pragma once

#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Renderer.h"

namespace Korvel::Platform::Render {

// A ribbon behind a moving object: while emitting it drops a point wherever the object has moved at least
// minVertexDistance, and each point lives `time` seconds of the scaled clock. Main thread only.
class TrailRenderer final : public Renderer {
public:
    ~TrailRenderer() override;

    // Editor fields: the renderer's, plus time, emitting, minVertexDistance, widthMultiplier, autodestruct.
    void Fields(Engine::FieldVisitor& visitor) override;

    float time = 5.0f;
    bool emitting = true;
    float minVertexDistance = 0.1f;
    float widthMultiplier = 1.0f;
    // Destroys the object once it has no points left and does not emit.
    bool autodestruct = false;

    int positionCount() const { return static_cast<int>(points.size()); }
    Engine::Vector3 GetPosition(int index) const;
    void Clear() { points.clear(); }
    Bounds localBounds() const override;

    void Simulate(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Point {
        Engine::Vector3 position;
        float born;
    };
    std::vector<Point> points;
    float age = 0.0f;
};

}  // namespace Korvel::Platform::Render
