/*
 * Keeps a list of world-space points in the order they were dropped, each stamped with the trail's
 * own clock. Simulate moves that clock, removes expired points and then may add one, while
 * enabling and disabling register the trail with the render system. Disabling leaves the points in
 * place, and they age only when Simulate runs.
 */
#include "platform/render/TrailRenderer.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::TrailRenderer, "Korvel.Platform.Render.TrailRenderer")

namespace Korvel::Platform::Render {

TrailRenderer::~TrailRenderer() {
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).trails.Remove(this);
}

void TrailRenderer::Fields(Engine::FieldVisitor& v) {
    Renderer::Fields(v);
    v("time", time);
    v("emitting", emitting);
    v("minVertexDistance", minVertexDistance);
    v("widthMultiplier", widthMultiplier);
    v("autodestruct", autodestruct);
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    RenderSystem::Of(*GetRuntime()).trails.Add(this);
}

void TrailRenderer::OnDisable() {
    Renderer::OnDisable();
    RenderSystem::Of(*GetRuntime()).trails.Remove(this);
}

Engine::Vector3 TrailRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? points[index].position : Engine::Vector3::zero;
}

Bounds TrailRenderer::localBounds() const {
    // Trail points are world positions: express them in the object's space.
    Bounds b;
    // The first point sets the centre, so the object's origin is not drawn into the box by
    // default. An empty trail returns default bounds.
    bool first = true;
    for (const Point& p : points) {
        Engine::Vector3 local = transform().InverseTransformPoint(p.position);
        if (first) {
            b.center = local;
            first = false;
        } else {
            b.Encapsulate(local);
        }
    }
    return b;
}

void TrailRenderer::Simulate(float deltaTime) {
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f)
        return;
    age += deltaTime;
    // Expiry comes before the drop below, so an object standing still gets a fresh point once its
    // last one has gone. A point born at 1 with a time of 5 survives at age 6 and goes just after.
    std::erase_if(points, [&](const Point& p) { return age - p.born > time; });
    if (emitting) {
        Engine::Vector3 at = transform().position();
        if (points.empty() || Engine::Vector3::Distance(points.back().position, at) >= minVertexDistance)
            points.push_back({at, age});
    } else if (autodestruct && points.empty()) {
        Engine::Object::Destroy(gameObject());
    }
}

}  // namespace Korvel::Platform::Render
