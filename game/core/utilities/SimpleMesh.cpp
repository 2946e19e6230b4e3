/*
 * Builds a four-vertex quad whose pivot is baked into the vertices.
 */
#include "game/core/utilities/SimpleMesh.h"

namespace Korvel::Hushling::Utilities {

std::shared_ptr<Platform::Render::Mesh> SimpleMesh::Plan(float size, const Engine::Vector3& pivot) {
    auto mesh = std::make_shared<Platform::Render::Mesh>();
    float h = size / 2.0f;
    // With size 2 and pivot (1, 0, 0), h is 1 and x runs from -2 to 0.
    mesh->SetVertices({{-h - pivot.x, -pivot.y, -h - pivot.z},
                       {h - pivot.x, -pivot.y, -h - pivot.z},
                       {-h - pivot.x, -pivot.y, h - pivot.z},
                       {h - pivot.x, -pivot.y, h - pivot.z}});
    mesh->SetUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // The normals are computed from this winding, so reversing it would flip them.
    mesh->SetTriangles({0, 3, 1, 0, 2, 3}, 0);
    mesh->RecalculateNormals();
    return mesh;
}

}  // namespace Korvel::Hushling::Utilities
