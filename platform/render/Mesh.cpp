/*
 * Holds triangle geometry as parallel per-vertex lists plus one index list per sub-mesh, and
 * edits, merges and loads it. Vertices go in before triangles, because SetTriangles checks indices
 * against the current vertex count. CombineMeshes appends other meshes by shifting their indices
 * past the vertices already here, and AppendSkin does the same for bones, matching them by name.
 * FromJson builds a mesh through the setters, then fills the skin lists directly.
 */
#include "platform/render/Mesh.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonMath.h"
#include "platform/engine/Log.h"

namespace Korvel::Platform::Render {

using Engine::Vector2;
using Engine::Vector3;

// The match is exact and case-sensitive. The names must agree with those in ToString for a kind to
// survive being written and read back.
std::optional<MeshKind> ParseMeshKind(std::string_view name) {
    static constexpr std::pair<std::string_view, MeshKind> kinds[] = {
        {"box", MeshKind::Box},           {"sphere", MeshKind::Sphere}, {"capsule", MeshKind::Capsule},
        {"cylinder", MeshKind::Cylinder}, {"plane", MeshKind::Plane},   {"quad", MeshKind::Quad}};
    for (auto [n, k] : kinds)
        if (n == name)
            return k;
    return std::nullopt;
}

const char* ToString(MeshKind kind) {
    switch (kind) {
        case MeshKind::Box:
            return "box";
        case MeshKind::Sphere:
            return "sphere";
        case MeshKind::Capsule:
            return "capsule";
        case MeshKind::Cylinder:
            return "cylinder";
        case MeshKind::Plane:
            return "plane";
        case MeshKind::Quad:
            return "quad";
    }
    // Reached only by a value outside the enum.
    return "box";
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    vertexList = std::move(vertices);
    // bounds() returns a stored box, so it has to be refreshed whenever the vertices change.
    RecalculateBounds();
}

bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
    // An empty list passes, which is how FromJson leaves a sub-mesh empty.
    if (subMesh < 0 || triangles.size() % 3 != 0) {
        Engine::Log::Error("mesh \"" + name + "\": sub-mesh " + std::to_string(subMesh) +
                           " needs index triples; refused");
        return false;
    }
    // The whole list is checked before anything is stored, so a refusal leaves the mesh as it was.
    // RecalculateNormals indexes the vertices without a check and depends on this.
    for (int index : triangles)
        if (index < 0 || index >= vertexCount()) {
            Engine::Log::Error("mesh \"" + name + "\": sub-mesh " + std::to_string(subMesh) + " names vertex " +
                               std::to_string(index) + " of " + std::to_string(vertexCount()) + "; refused");
            return false;
        }
    // Setting sub-mesh 2 on a mesh with none creates three, with 0 and 1 empty.
    if (subMesh >= subMeshCount())
        subMeshes.resize(subMesh + 1);
    subMeshes[subMesh] = std::move(triangles);
    return true;
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    // The function returns a reference, so a sub-mesh out of range needs an empty list that
    // outlives the call.
    static const std::vector<int> none;
    return subMesh >= 0 && subMesh < subMeshCount() ? subMeshes[subMesh] : none;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& s : subMeshes)
        all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::RecalculateBounds() {
    if (vertexList.empty()) {
        meshBounds = Bounds();
        return;
    }
    // Starting from the first vertex rather than zero keeps the origin out of the box: x values of
    // 5 and 7 give 5 to 7, not 0 to 7.
    Vector3 lo = vertexList[0], hi = vertexList[0];
    for (const Vector3& v : vertexList) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    meshBounds.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normalList.assign(vertexList.size(), Vector3::zero);
    for (const auto& s : subMeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vector3& a = vertexList[s[i]];
            const Vector3& b = vertexList[s[i + 1]];
            const Vector3& c = vertexList[s[i + 2]];
            // The length of the cross product is twice the triangle's area, so adding it
            // unnormalised lets larger faces weigh more. The winding sets the direction: corners
            // (0,0,0), (1,0,0), (0,1,0) give (0,0,1). A vertex used by several triangles sums
            // their normals, and the last loop brings the sums to unit length.
            Vector3 n = Vector3::Cross(b - a, c - a);
            normalList[s[i]] += n;
            normalList[s[i + 1]] += n;
            normalList[s[i + 2]] += n;
        }
    for (Vector3& n : normalList)
        n = n.Normalized();
}

// The name and isReadable are kept.
void Mesh::Clear() {
    vertexList.clear();
    normalList.clear();
    uvList.clear();
    subMeshes.clear();
    boneWeights.clear();
    bindposes.clear();
    boneNames.clear();
    meshBounds = Bounds();
}

// The skin of a combined source: its weights re-indexed into this mesh's bone list, which is kept by name (a
// bone several sources share is listed once, with the bind pose it came with first). Vertices from sources
// without weights get none.
void Mesh::AppendSkin(const Mesh& src, int base) {
    bool srcSkinned = !src.boneWeights.empty() && src.boneWeights.size() == src.vertexList.size();
    // As long as neither side has weights, the mesh stays unskinned and its weight list empty.
    if (!srcSkinned && boneWeights.empty())
        return;
    // Vertices before base that had no weights get zero ones, so that the weights appended below
    // line up with the source's vertices.
    boneWeights.resize(static_cast<size_t>(base));
    // Maps the source's bone numbers to this mesh's. If this mesh lists hip, spine and the source
    // lists spine, head, then head is added as bone 2 and remap is 1, 2.
    std::vector<int> remap(src.boneNames.size(), 0);
    for (size_t i = 0; i < src.boneNames.size(); ++i) {
        auto found = std::find(boneNames.begin(), boneNames.end(), src.boneNames[i]);
        if (found == boneNames.end()) {
            boneNames.push_back(src.boneNames[i]);
            // Brings the poses level with the names before the new bone, so that its pose lands at
            // the same index as its name.
            bindposes.resize(boneNames.size() - 1, Engine::Matrix4x4::identity);
            bindposes.push_back(i < src.bindposes.size() ? src.bindposes[i] : Engine::Matrix4x4::identity);
            remap[i] = static_cast<int>(boneNames.size()) - 1;
        } else {
            remap[i] = static_cast<int>(found - boneNames.begin());
        }
    }
    for (size_t v = 0; v < src.vertexList.size(); ++v) {
        BoneWeight weight;
        if (srcSkinned)
            for (size_t k = 0; k < 4; ++k) {
                int index = src.boneWeights[v].boneIndex[k];
                // An index outside the source's bone names becomes bone 0 with weight 0, so it has
                // no influence.
                bool known = index >= 0 && static_cast<size_t>(index) < remap.size();
                weight.boneIndex[k] = known ? remap[index] : 0;
                weight.weight[k] = known ? src.boneWeights[v].weight[k] : 0.0f;
            }
        boneWeights.push_back(weight);
    }
}

void Mesh::CombineMeshes(const std::vector<CombineInstance>& combine, bool mergeSubMeshes, bool useMatrices) {
    // Decided once, before vertices are added. An empty mesh qualifies, as 0 equals 0, and takes
    // normals from its sources; one that has vertices but no matching normals takes none.
    bool withNormals = normalList.size() == vertexList.size();
    bool withUvs = uvList.size() == vertexList.size();
    for (const CombineInstance& entry : combine) {
        if (!entry.mesh || !entry.mesh->isReadable || entry.subMeshIndex < 0 ||
            entry.subMeshIndex >= entry.mesh->subMeshCount())
            continue;
        const Mesh& src = *entry.mesh;
        // Read before the source's vertices are appended, as it is the offset for its indices:
        // with 8 vertices already here, index 2 becomes 10.
        int base = vertexCount();
        bool srcNormals = src.normalList.size() == src.vertexList.size();
        bool srcUvs = src.uvList.size() == src.vertexList.size();
        // The source's whole vertex list is copied, even though one sub-mesh may use only part of
        // it. Its indices then need nothing but the offset; two entries from the same mesh copy
        // its vertices twice.
        for (size_t i = 0; i < src.vertexList.size(); ++i) {
            vertexList.push_back(useMatrices ? entry.transform.MultiplyPoint3x4(src.vertexList[i])
                                             : src.vertexList[i]);
            // A source without normals adds zeros, which keeps the list as long as the vertex
            // list. Transformed normals are normalised again because a matrix can scale them.
            if (withNormals)
                normalList.push_back(!srcNormals ? Vector3::zero
                                     : useMatrices ? entry.transform.MultiplyVector(src.normalList[i]).Normalized()
                                                   : src.normalList[i]);
            if (withUvs)
                uvList.push_back(srcUvs ? src.uvList[i] : Vector2::zero);
        }
        AppendSkin(src, base);
        std::vector<int> tris;
        for (int index : src.subMeshes[entry.subMeshIndex])
            tris.push_back(index + base);
        if (mergeSubMeshes) {
            // Merging extends the last sub-mesh, including one that was here before the call.
            if (subMeshes.empty())
                subMeshes.emplace_back();
            subMeshes.back().insert(subMeshes.back().end(), tris.begin(), tris.end());
        } else {
            subMeshes.push_back(std::move(tris));
        }
    }
    RecalculateBounds();
}

std::shared_ptr<Mesh> Mesh::FromJson(const nlohmann::json& data, std::string_view source) {
    auto mesh = std::make_shared<Mesh>();
    // One try covers the whole load, so what was read before an error stays and the steps after it
    // don't run: malformed normals leave the vertices but no triangles. The caller gets a mesh in
    // either case.
    try {
        mesh->name = data.value("name", std::string());
        if (auto v = data.find("vertices"); v != data.end())
            mesh->SetVertices(v->get<std::vector<Vector3>>());
        if (auto n = data.find("normals"); n != data.end())
            mesh->SetNormals(n->get<std::vector<Vector3>>());
        if (auto uv = data.find("uvs"); uv != data.end())
            mesh->SetUVs(uv->get<std::vector<Vector2>>());
        std::vector<std::vector<int>> subs;
        // When both keys are present, "triangles" wins and "sub_meshes" is not read.
        if (auto t = data.find("triangles"); t != data.end())
            subs.push_back(t->get<std::vector<int>>());
        else if (auto s = data.find("sub_meshes"); s != data.end())
            subs = s->get<std::vector<std::vector<int>>>();
        for (size_t i = 0; i < subs.size(); ++i)
            if (!mesh->SetTriangles(std::move(subs[i]), static_cast<int>(i))) {
                Engine::Log::Error(std::string(source) + ": mesh \"" + mesh->name + "\" sub-mesh " +
                                   std::to_string(i) + " skipped");
                // An empty list holds the place, so sub-mesh numbers still match the data even if
                // the refused one is last.
                mesh->SetTriangles({}, static_cast<int>(i));
            }
        if (auto w = data.find("bone_weights"); w != data.end())
            for (const auto& e : *w) {
                BoneWeight bw;
                auto bones = e.at("bones").get<std::vector<int>>();
                auto weights = e.at("weights").get<std::vector<float>>();
                // Entries past the fourth are ignored, and missing ones stay at bone 0 with weight
                // 0.
                for (size_t k = 0; k < 4 && k < bones.size(); ++k)
                    bw.boneIndex[k] = bones[k];
                for (size_t k = 0; k < 4 && k < weights.size(); ++k)
                    bw.weight[k] = weights[k];
                mesh->boneWeights.push_back(bw);
            }
        if (auto b = data.find("bind_poses"); b != data.end())
            for (const auto& e : *b) {
                Engine::Matrix4x4 m;
                auto values = e.get<std::vector<float>>();
                for (size_t k = 0; k < 16 && k < values.size(); ++k)
                    m.m[k] = values[k];
                mesh->bindposes.push_back(m);
            }
        if (auto names = data.find("bone_names"); names != data.end())
            mesh->boneNames = names->get<std::vector<std::string>>();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string(source) + ": mesh \"" + mesh->name + "\" is malformed (" + e.what() +
                           "); the rest of it skipped");
    }
    return mesh;
}

}  // namespace Korvel::Platform::Render
