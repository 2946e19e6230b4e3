#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/GlProgram.h"
#include "platform/window/ScenePlan.h"

namespace Korvel::Platform::Window {

class GlTextures;

// Draws a ScenePlan with OpenGL 3.3: meshes uploaded once (again when their vertex or index counts change, dropped
// when the mesh is gone), one instanced draw per batch, one directional light with an ambient term; see-through
// batches blend over the opaque ones without writing depth. Needs a current GL context; main thread only.
class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // False with the reason when the shaders do not build.
    bool Init(std::string& error);
    void Draw(const ScenePlan& plan, GlTextures& textures);

    // The direction the light shines along (its colours come with the plan).
    Engine::Vector3 lightDirection{0.35f, -1.0f, 0.45f};

private:
    struct GpuMesh {
        std::weak_ptr<const Render::Mesh> source;
        unsigned vao = 0, vertices = 0, indices = 0;
        int vertexCount = 0;
        size_t indexCount = 0;
        std::vector<std::pair<size_t, size_t>> subMeshes;  // first index, count
    };
    GpuMesh* Upload(const std::shared_ptr<const Render::Mesh>& mesh);
    void Release(GpuMesh& mesh);

    GlProgram program;
    int viewProjection = -1, texture = -1, lightDir = -1, lightCol = -1, ambientCol = -1, unlit = -1;
    unsigned instanceBuffer = 0;
    size_t instanceCapacity = 0;
    std::unordered_map<const Render::Mesh*, GpuMesh> meshes;
    int framesSincePurge = 0;
};

}  // namespace Korvel::Platform::Window
