/*
 * Keeps one runtime's render state and steps it in the render phase. Of finds the system in the
 * runtime and attaches it the first time, which registers Step as a callback. Step walks the
 * component lists and passes over entries that are destroyed or not active and enabled. Primitive,
 * MeshFromData and LoadMaterial serve filters and renderers, with caches that last as long as the
 * system.
 */
#include "platform/render/RenderSystem.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Runtime.h"
#include "platform/render/CameraDriver.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/StateDrivenCamera.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/VirtualCamera.h"
#include "platform/render/VisualEffect.h"

namespace Korvel::Platform::Render {

RenderSystem& RenderSystem::Of(Engine::Runtime& runtime) {
    auto& system = runtime.Extension<RenderSystem>();
    // A null runtime marks a system not yet attached; without this test each call would register
    // another Step.
    if (system.runtime == nullptr)
        system.Attach(runtime);
    return system;
}

void RenderSystem::Attach(Engine::Runtime& rt) {
    runtime = &rt;
    phaseToken = rt.AddPhaseCallback(Engine::FramePhase::Render, [this] { Step(); });
}

RenderSystem::~RenderSystem() {
    // The callback captures this object's address, so it must not outlive it.
    if (runtime != nullptr && phaseToken != 0)
        runtime->RemovePhaseCallback(phaseToken);
}

void RenderSystem::Step() {
    const Engine::TimeState& clock = runtime->Clock();
    float scaled = static_cast<float>(clock.deltaTime);
    float unscaled = static_cast<float>(clock.unscaledDeltaTime);
    // Particle systems and drivers can choose the unscaled clock; effects, trails and virtual
    // cameras follow the scaled one.
    particles.ForEach([&](ParticleSystem* p) {
        if (!p->IsDestroyed() && p->isActiveAndEnabled())
            p->Simulate(p->useUnscaledTime ? unscaled : scaled);
    });
    effects.ForEach([&](VisualEffect* e) {
        if (!e->IsDestroyed() && e->isActiveAndEnabled())
            e->Simulate(scaled);
    });
    trails.ForEach([&](TrailRenderer* t) {
        if (!t->IsDestroyed() && t->isActiveAndEnabled())
            t->Simulate(scaled);
    });
    // The list holds both kinds of camera, so it is walked twice with opposite casts: by the
    // second pass, the plain cameras already have their state for this frame.
    virtualCameras.ForEach([&](CameraBase* c) {
        if (!c->IsDestroyed() && c->isActiveAndEnabled() && dynamic_cast<StateDrivenCamera*>(c) == nullptr)
            c->UpdateCameraState(scaled);
    });
    virtualCameras.ForEach([&](CameraBase* c) {
        if (!c->IsDestroyed() && c->isActiveAndEnabled() && dynamic_cast<StateDrivenCamera*>(c) != nullptr)
            c->UpdateCameraState(scaled);
    });
    drivers.ForEach([&](CameraDriver* d) {
        if (!d->IsDestroyed() && d->isActiveAndEnabled())
            d->Drive(d->ignoreTimeScale ? unscaled : scaled);
    });
}

std::shared_ptr<Mesh> RenderSystem::Primitive(MeshKind kind) {
    // Each caller gets the same mesh, so a change to it shows wherever the shape is used;
    // MeshFilter::mesh() copies it first.
    auto& slot = primitives[kind];
    if (!slot)
        slot = Mesh::CreatePrimitive(kind);
    return slot;
}

std::shared_ptr<Mesh> RenderSystem::MeshFromData(const nlohmann::json& data, std::string_view owner) {
    if (data.is_string()) {
        if (auto kind = ParseMeshKind(data.get<std::string>()))
            return Primitive(*kind);
        Engine::Log::Error(std::string(owner) + ": unknown mesh shape " + data.dump() + "; an empty mesh stands in");
        return std::make_shared<Mesh>();
    }
    return Mesh::FromJson(data, owner);
}

std::shared_ptr<Material> RenderSystem::LoadMaterial(const std::string& relativePath) {
    if (auto it = materialFiles.find(relativePath); it != materialFiles.end())
        return it->second;
    std::shared_ptr<Material> material;
    // The search matches two dots anywhere, so a name such as a..b is refused too.
    if (relativePath.find("..") != std::string::npos || (!relativePath.empty() && relativePath[0] == '/')) {
        Engine::Log::Error("material path " + relativePath + " leaves the data folder; a plain material stands in");
    } else {
        std::string path = runtime->DataDirectory() + "/" + relativePath;
        std::ifstream in(path);
        // With exceptions turned off, malformed text comes back as a discarded value, which the
        // next test catches.
        nlohmann::json data = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
        if (!in || data.is_discarded())
            Engine::Log::Error("material file " + path + " cannot be read; a plain material stands in");
        else
            material = Material::FromJson(data, path);
    }
    if (!material)
        material = std::make_shared<Material>("");
    // Failures are cached as well: a bad path is logged once and not tried again, even if the file
    // appears later.
    materialFiles.emplace(relativePath, material);
    return material;
}

}  // namespace Korvel::Platform::Render
