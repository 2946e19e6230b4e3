#pragma once

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Bounds.h"

namespace Korvel::Platform::Render {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Plane, Quad };
// "box", "sphere", "capsule", "cylinder", "plane", "quad"; nullopt for anything else.
std::optional<MeshKind> ParseMeshKind(std::string_view name);
const char* ToString(MeshKind kind);

// Up to four bones per vertex, by index into the mesh's bone list.
struct BoneWeight {
    std::array<int, 4> boneIndex{0, 0, 0, 0};
    std::array<float, 4> weight{0, 0, 0, 0};
};

class Mesh;

// One source of a combine: a sub-mesh of a mesh and where it goes.
struct CombineInstance {
    std::shared_ptr<const Mesh> mesh;
    int subMeshIndex = 0;
    Engine::Matrix4x4 transform = Engine::Matrix4x4::identity;
};

// Geometry kept as data: vertices with normals, texture coordinates and bone weights, triangles per sub-mesh,
// bone names and bind poses. Nothing deforms it; a window draws it as it is. Main thread only.
class Mesh {
public:
    std::string name;
    // Meshes not marked readable keep their data for drawing only: combining skips them.
    bool isReadable = true;

    const std::vector<Engine::Vector3>& vertices() const { return vertexList; }
    void SetVertices(std::vector<Engine::Vector3> vertices);
    const std::vector<Engine::Vector3>& normals() const { return normalList; }
    void SetNormals(std::vector<Engine::Vector3> normals) { normalList = std::move(normals); }
    const std::vector<Engine::Vector2>& uv() const { return uvList; }
    void SetUVs(std::vector<Engine::Vector2> uvs) { uvList = std::move(uvs); }
    int vertexCount() const { return static_cast<int>(vertexList.size()); }

    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }
    // Grows the sub-mesh list as needed. Triangles must be index triples within the vertices: otherwise refused
    // (false, logged).
    bool SetTriangles(std::vector<int> triangles, int subMesh);
    const std::vector<int>& GetTriangles(int subMesh) const;
    // Every sub-mesh's triangles in order.
    std::vector<int> triangles() const;

    std::vector<BoneWeight> boneWeights;
    std::vector<Engine::Matrix4x4> bindposes;
    std::vector<std::string> boneNames;

    const Bounds& bounds() const { return meshBounds; }
    void RecalculateBounds();
    // Face normals averaged per vertex.
    void RecalculateNormals();
    void Clear();

    // Appends the given sub-meshes: with mergeSubMeshes into one sub-mesh, else one sub-mesh per entry; with
    // useMatrices each entry's vertices (and normals) go through its transform. Unreadable or missing entries
    // are skipped.
    // Skinned entries bring their bone weights, re-indexed into this mesh's bone names (kept once per name, with
    // the bind pose that came first).
    void CombineMeshes(const std::vector<CombineInstance>& combine, bool mergeSubMeshes = true,
                       bool useMatrices = true);

    // The built-in shapes: a unit box, a sphere of diameter 1, a capsule and a cylinder 2 high and 1 across, a
    // 10x10 plane facing up and a unit quad facing -Z.
    static std::shared_ptr<Mesh> CreatePrimitive(MeshKind kind);
    // {"name", "vertices": [[x,y,z]...], "normals", "uvs": [[u,v]...], "triangles": [...] or
    //  "sub_meshes": [[...], ...], "bone_weights": [{"bones": [4], "weights": [4]}], "bind_poses": [[16]],
    //  "bone_names": [...]}. A sub-mesh with bad indices is logged (with `source`) and left empty.
    static std::shared_ptr<Mesh> FromJson(const nlohmann::json& data, std::string_view source);

private:
    void AppendSkin(const Mesh& src, int base);

    std::vector<Engine::Vector3> vertexList;
    std::vector<Engine::Vector3> normalList;
    std::vector<Engine::Vector2> uvList;
    std::vector<std::vector<int>> subMeshes;
    Bounds meshBounds;
};

}  // namespace Korvel::Platform::Render
