#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Color.h"

namespace Korvel::Engine {
class Runtime;
}
namespace Korvel::Platform::Render {
class Mesh;
class MeshFilter;
class Material;
class Renderer;
}  // namespace Korvel::Platform::Render
namespace Korvel::Platform::Ui {
struct AtlasPage;
}

namespace Korvel::Platform::Window {

// What one instance of a batch draws with: its world matrix, colour (alpha included) and the part of its
// texture it samples (u, v, width, height in 0..1).
struct SceneInstance {
    float model[16];
    float color[4];
    float uvRect[4];
};

// The textures a batch can sample: plain white, the marked look of a texture that cannot be found, or an atlas
// page.
enum class SceneTexture { White, Missing, Page };

// Instances that share a mesh, a sub-mesh, a texture and a blend mode: one instanced draw.
struct SceneBatch {
    std::shared_ptr<const Render::Mesh> mesh;
    int subMesh = 0;
    SceneTexture texture = SceneTexture::White;
    std::shared_ptr<const Ui::AtlasPage> page;
    bool transparent = false;
    bool unlit = false;
    size_t first = 0;  // into ScenePlan::instances
    size_t count = 0;
};

// One camera's view of the frame.
struct CameraPass {
    int viewport[4] = {0, 0, 0, 0};  // x, y, width, height in pixels from the bottom left
    Render::CameraClearFlags clear = Render::CameraClearFlags::Skybox;
    Render::Color background;
    Engine::Matrix4x4 viewProjection = Engine::Matrix4x4::identity;
    std::vector<SceneBatch> batches;  // opaque first, then see-through
};

// The draw calls of a frame, worked out on the CPU from the runtime's cameras and renderers: every enabled
// renderer on an active object is drawn by every enabled camera whose culling mask holds its layer, in that
// camera's view (field of view or orthographic size, clip planes, viewport rect), cameras in depth order.
// Instances are batched by mesh, texture and blend mode so a stage of thousands of props costs a handful of draw
// calls. Materials give the colour ("_BaseColor", else "_Color"), the texture ("_BaseMap", else "_MainTex", named
// "<atlas address>/<sprite>" and found among the loaded atlases) and the see-through look ("_DisableAlpha" below
// 0.5 lets "_TransParentFX" fade the object out). A renderer without a mesh draws a magenta box, a texture that
// cannot be found a magenta checker; each logs once, naming the object. Particle systems and trails draw as
// camera-facing billboards. Main thread only.
class ScenePlan {
public:
    void Build(Engine::Runtime& runtime, int screenWidth, int screenHeight);

    std::vector<CameraPass> passes;
    std::vector<SceneInstance> instances;
    // The light's colour and the ambient term: these defaults under the enabled global volumes' profiles
    // ("light.color", "ambient.color"), each blended in by its weight, the higher priority on top (so the day
    // and night volumes' fade is the light's).
    static constexpr Render::Color defaultLight{1.0f, 0.97f, 0.9f, 1.0f};
    static constexpr Render::Color defaultAmbient{0.42f, 0.44f, 0.5f, 1.0f};
    Render::Color lightColor = defaultLight;
    Render::Color ambient = defaultAmbient;

private:
    struct BatchKey {
        const Render::Mesh* mesh;
        int subMesh;
        const void* texture;
        int flags;
        bool operator==(const BatchKey&) const = default;
    };
    struct BatchKeyHash {
        size_t operator()(const BatchKey& k) const;
    };
    struct Pending {
        SceneBatch batch;
        std::vector<SceneInstance> instances;
    };

    // What a material draws with this frame (materials are shared by many renderers: worked out once).
    struct Look {
        Render::Color color;
        SceneTexture texture = SceneTexture::White;
        std::shared_ptr<const Ui::AtlasPage> page;
        float uv[4] = {0, 0, 1, 1};
        std::string missingTexture;  // the name that was not found
    };
    const Look& LookOf(const Render::Material* material);

    void BlendLight(Engine::Runtime& runtime);
    void BuildPass(Engine::Runtime& runtime, const Render::Camera& camera, int screenWidth, int screenHeight);
    void AddRenderer(Render::Renderer& renderer, uint32_t mask, std::shared_ptr<const Render::Mesh> mesh,
                     const Engine::Matrix4x4& world);
    void AddParticles(Engine::Runtime& runtime, uint32_t mask, const Engine::Quaternion& facing);
    void Add(const std::shared_ptr<const Render::Mesh>& mesh, int subMesh, SceneTexture texture,
             const std::shared_ptr<const Ui::AtlasPage>& page, bool transparent, bool unlit,
             const SceneInstance& instance);
    void LogOnce(const std::string& message);

    Engine::Runtime* runtime = nullptr;
    std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex;
    BatchKey lastKey{};
    size_t lastBatch = SIZE_MAX;
    std::vector<Pending> pending;
    std::shared_ptr<const Render::Mesh> markedBox;
    std::shared_ptr<const Render::Mesh> billboard;
    std::set<std::string> logged;
    std::unordered_map<const Render::Material*, Look> looks;
    // What each listed renderer is, found once: its kind and its object's mesh filter, held by id.
    struct Kind {
        Engine::ObjectId renderer;
        int kind = 0;  // 0 mesh filter, 1 skinned, 2 trail
        Engine::ObjectId filterId;
        Render::MeshFilter* filter = nullptr;
        uint64_t seen = 0;
    };
    Kind& KindOf(Render::Renderer& renderer);
    std::unordered_map<const Render::Renderer*, Kind> kinds;
    uint64_t frame = 0;
};

// The world matrix of a transform: its local pose through every parent.
Engine::Matrix4x4 WorldMatrix(const Engine::Transform& transform);

}  // namespace Korvel::Platform::Window
