#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/render/ComponentList.h"
#include "platform/render/Mesh.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Render {

class Camera;
class CameraBase;
class CameraDriver;
class Material;
class ParticleSystem;
class Renderer;
class TrailRenderer;
class VisualEffect;
class Volume;

// The render state of one runtime (Of(runtime) makes it on first use). In the frame's render phase, after the
// late updates, it advances particle systems, effects and trails on their clocks, then the virtual cameras
// (plain ones before the state-driven ones that show them), then the main camera's drivers. It also shares the
// built-in shapes and material files among the renderers of the runtime. Main thread only.
class RenderSystem {
public:
    static RenderSystem& Of(Engine::Runtime& runtime);
    RenderSystem() = default;
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    void Step();

    // One mesh per shape, shared.
    std::shared_ptr<Mesh> Primitive(MeshKind kind);
    // A shape name or a data mesh; an unknown shape name is logged (with `owner`) and gives an empty mesh.
    std::shared_ptr<Mesh> MeshFromData(const nlohmann::json& data, std::string_view owner);
    // A material file under the data folder, loaded once; a plain material (logged) when it cannot be read.
    std::shared_ptr<Material> LoadMaterial(const std::string& relativePath);

    // Internal to the components.
    ComponentList<Camera> cameras;
    ComponentList<Renderer> renderers;  // enabled ones, in the order they were enabled
    ComponentList<ParticleSystem> particles;
    ComponentList<VisualEffect> effects;
    ComponentList<TrailRenderer> trails;
    ComponentList<CameraBase> virtualCameras;
    ComponentList<CameraDriver> drivers;
    ComponentList<Volume> volumes;  // enabled ones
    uint64_t enableCounter = 0;

private:
    void Attach(Engine::Runtime& runtime);

    Engine::Runtime* runtime = nullptr;
    int phaseToken = 0;
    std::map<MeshKind, std::shared_ptr<Mesh>> primitives;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materialFiles;
};

}  // namespace Korvel::Platform::Render
