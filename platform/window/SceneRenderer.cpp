/*
 * Draws a ScenePlan with OpenGL, one instanced call per batch. Init builds the shader and the
 * instance buffer and must succeed before Draw. Draw sends the plan's whole instance array to the
 * GPU once, then goes through the passes, clearing their viewports and pointing the instance
 * attributes at the range a batch owns. Upload supplies vertex arrays from a cache that holds
 * meshes weakly, and a periodic sweep frees those whose mesh has died. These methods, the
 * destructor included, need the GL context current.
 */
#include "platform/window/SceneRenderer.h"

#include <epoxy/gl.h>

#include <cmath>

#include "platform/render/Mesh.h"
#include "platform/window/GlTextures.h"

namespace Korvel::Platform::Window {

namespace {
// Locations 0 to 2 advance per vertex and 3 to 8 per instance. The latter follow the field order
// of SceneInstance, 24 floats or 96 bytes, so changing that struct means changing these and the
// pointers set in Draw.
const char* const vertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUvRect;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
    vNormal = mat3(model) * aNormal;
    vUv = iUvRect.xy + aUv * iUvRect.zw;
    vColor = iColor;
}
)";
// An unlit batch leaves before the lighting. Otherwise, with ambient 0.42 and light 1.0 at a
// diffuse of 0.5, a channel is multiplied by 0.92. Alpha is not lit.
const char* const fragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUnlit;
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    if (uUnlit == 1) {
        fragColor = c;
        return;
    }
    vec3 n = normalize(vNormal);
    // Both faces take light: meshes from data may wind either way.
    float diffuse = abs(dot(n, -uLightDirection));
    fragColor = vec4(c.rgb * (uAmbient + uLightColor * diffuse), c.a);
}
)";
}  // namespace

SceneRenderer::~SceneRenderer() {
    for (auto& [key, mesh] : meshes)
        Release(mesh);
    if (instanceBuffer != 0)
        glDeleteBuffers(1, &instanceBuffer);
}

bool SceneRenderer::Init(std::string& error) {
    if (!program.Build(vertexShader, fragmentShader, error))
        return false;
    // Locations stay fixed once a program is linked, so they are looked up once here.
    viewProjection = program.Uniform("uViewProjection");
    texture = program.Uniform("uTexture");
    lightDir = program.Uniform("uLightDirection");
    lightCol = program.Uniform("uLightColor");
    ambientCol = program.Uniform("uAmbient");
    unlit = program.Uniform("uUnlit");
    glGenBuffers(1, &instanceBuffer);
    return true;
}

// GL ignores the name 0 when deleting, so releasing a mesh twice does no harm.
void SceneRenderer::Release(GpuMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vertices);
    glDeleteBuffers(1, &mesh.indices);
    mesh.vao = mesh.vertices = mesh.indices = 0;
}

SceneRenderer::GpuMesh* SceneRenderer::Upload(const std::shared_ptr<const Render::Mesh>& mesh) {
    size_t indexCount = 0;
    for (int s = 0; s < mesh->subMeshCount(); ++s)
        indexCount += mesh->GetTriangles(s).size();
    auto it = meshes.find(mesh.get());
    if (it != meshes.end()) {
        GpuMesh& held = it->second;
        // The map is keyed by address, which a new mesh can reuse after the old one dies. Locking
        // the weak pointer tells the two apart, and a change in either count forces a new upload.
        if (held.source.lock() == mesh && held.vertexCount == mesh->vertexCount() && held.indexCount == indexCount)
            return &held;
        Release(held);
        meshes.erase(it);
    }
    GpuMesh gpu;
    gpu.source = mesh;
    gpu.vertexCount = mesh->vertexCount();
    gpu.indexCount = indexCount;
    const auto& positions = mesh->vertices();
    const auto& normals = mesh->normals();
    const auto& uvs = mesh->uv();
    std::vector<float> interleaved;
    interleaved.reserve(positions.size() * 8);
    for (size_t i = 0; i < positions.size(); ++i) {
        // Vertices without a normal get one pointing up, and those without a uv sample the corner
        // (0, 0), so the layout stays at 8 floats.
        Engine::Vector3 n = i < normals.size() ? normals[i] : Engine::Vector3(0, 1, 0);
        Engine::Vector2 t = i < uvs.size() ? uvs[i] : Engine::Vector2(0, 0);
        interleaved.insert(interleaved.end(),
                           {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, t.x, t.y});
    }
    std::vector<unsigned> indices;
    indices.reserve(indexCount);
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        const auto& tris = mesh->GetTriangles(s);
        // Sub-meshes share one index buffer and are kept as start and count: 6 and then 3 indices
        // give (0, 6) and (6, 3).
        gpu.subMeshes.emplace_back(indices.size(), tris.size());
        for (int index : tris)
            indices.push_back(static_cast<unsigned>(index));
    }
    glGenVertexArrays(1, &gpu.vao);
    // Bound before the buffers, because the vertex array records the attribute pointers and the
    // index buffer set while it is bound.
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    // A vertex takes 32 bytes: position at 0, normal at 12 and uv at 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glGenBuffers(1, &gpu.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
                 GL_STATIC_DRAW);
    // A divisor of 1 steps these once per instance. Their pointers are left to Draw, since they
    // depend on where a batch starts.
    for (GLuint a = 3; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbound so that a later index buffer binding cannot change this vertex array.
    glBindVertexArray(0);
    return &meshes.emplace(mesh.get(), std::move(gpu)).first->second;
}

void SceneRenderer::Draw(const ScenePlan& plan, GlTextures& textures) {
    if (plan.passes.empty())
        return;
    // Every 120 draws the GPU copies of dead meshes are freed. The weak pointers do not keep a
    // mesh alive.
    if (++framesSincePurge >= 120) {
        framesSincePurge = 0;
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired()) {
                Release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    size_t bytes = plan.instances.size() * sizeof(SceneInstance);
    // Growing by half again avoids a new size for every few added instances: 100 instances need
    // 9600 bytes and reserve 14400.
    if (bytes > instanceCapacity) {
        instanceCapacity = bytes * 3 / 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), plan.instances.data());

    glUseProgram(program.id());
    glUniform1i(texture, 0);
    Engine::Vector3 d = lightDirection.Normalized();
    glUniform3f(lightDir, d.x, d.y, d.z);
    glUniform3f(lightCol, plan.lightColor.r, plan.lightColor.g, plan.lightColor.b);
    glUniform3f(ambientCol, plan.ambient.r, plan.ambient.g, plan.ambient.b);
    glActiveTexture(GL_TEXTURE0);

    for (const CameraPass& pass : plan.passes) {
        glViewport(pass.viewport[0], pass.viewport[1], pass.viewport[2], pass.viewport[3]);
        // glClear ignores the viewport but obeys the scissor box, so this confines the clear to
        // the camera's rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(pass.viewport[0], pass.viewport[1], pass.viewport[2], pass.viewport[3]);
        // A see-through batch in the previous pass may have left depth writes off, and glClear
        // would then leave the depth buffer untouched.
        glDepthMask(GL_TRUE);
        switch (pass.clear) {
            case Render::CameraClearFlags::Skybox:
            case Render::CameraClearFlags::SolidColor:
                glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case Render::CameraClearFlags::Depth:
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case Render::CameraClearFlags::Nothing:
                break;
        }
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Culling would drop faces of meshes that wind the other way, which the shader is written
        // to light.
        glDisable(GL_CULL_FACE);
        glUniformMatrix4fv(viewProjection, 1, GL_FALSE, pass.viewProjection.m);
        for (const SceneBatch& batch : pass.batches) {
            GpuMesh* gpu = Upload(batch.mesh);
            if (gpu == nullptr || static_cast<size_t>(batch.subMesh) >= gpu->subMeshes.size())
                continue;
            auto [firstIndex, indexCount] = gpu->subMeshes[static_cast<size_t>(batch.subMesh)];
            if (indexCount == 0)
                continue;
            if (batch.transparent) {
                glEnable(GL_BLEND);
                // Colour blends by source alpha. Alpha has its own factors and adds up as source +
                // destination * (1 - source).
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                // See-through surfaces still test against opaque depth but do not write it, so
                // they cannot hide one another.
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            glUniform1i(unlit, batch.unlit ? 1 : 0);
            unsigned tex = batch.texture == SceneTexture::Page      ? textures.Page(batch.page)
                           : batch.texture == SceneTexture::Missing ? textures.Missing()
                                                                    : textures.White();
            glBindTexture(GL_TEXTURE_2D, tex);
            glBindVertexArray(gpu->vao);
            // Upload may have left a vertex buffer bound, and glVertexAttribPointer takes
            // whichever array buffer is bound at the call.
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            const GLsizei stride = sizeof(SceneInstance);
            // The batch's start goes into the attribute offsets. With first = 10 the base is 960
            // bytes, and the colour, a = 4, begins at 960 + 64 = 1024.
            const size_t base = batch.first * sizeof(SceneInstance);
            for (GLuint a = 0; a < 6; ++a)
                glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
            // The index offset is in bytes: a sub-mesh starting at index 6 begins at byte 24.
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(firstIndex * sizeof(unsigned)),
                                    static_cast<GLsizei>(batch.count));
        }
    }
    // Leaves depth testing and blending off and depth writes on, so later drawing does not inherit
    // the last batch's state.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

}  // namespace Korvel::Platform::Window
