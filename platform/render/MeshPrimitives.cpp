/*
 * Generates the vertices, uvs and triangles of the built-in shapes in code. CreatePrimitive picks
 * a builder: round shapes go through Lathe, which spins a profile, while Box and Flat place their
 * corners directly. Each call builds a new mesh; sharing one per shape is left to
 * RenderSystem::Primitive.
 */
#include <cmath>
#include <utility>

#include "platform/render/Mesh.h"

namespace Korvel::Platform::Render {

using Engine::Vector2;
using Engine::Vector3;

namespace {

constexpr int Segments = 16;

// A surface of revolution about Y from a profile of (radius, height) points, top to bottom.
std::shared_ptr<Mesh> Lathe(const char* name, const std::vector<std::pair<float, float>>& profile) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    // The inner loop includes j == Segments, so a ring has 17 vertices, the last in the first
    // one's place but with u = 1 instead of 0. Without it the texture would run backwards across
    // the last segment.
    for (size_t i = 0; i < profile.size(); ++i)
        for (int j = 0; j <= Segments; ++j) {
            float a = 2.0f * Engine::Mathf::PI * j / Segments;
            vertices.push_back({profile[i].first * std::cos(a), profile[i].second, profile[i].first * std::sin(a)});
            // v falls evenly by ring, not by height: the cylinder's four rings get 1, 2/3, 1/3 and
            // 0. A profile needs at least two points for this division.
            uvs.push_back({static_cast<float>(j) / Segments, 1.0f - static_cast<float>(i) / (profile.size() - 1)});
        }
    std::vector<int> tris;
    int ring = Segments + 1;
    for (int i = 0; i + 1 < static_cast<int>(profile.size()); ++i)
        for (int j = 0; j < Segments; ++j) {
            // a and b are neighbours on one ring, c and d lie below them on the next: i = 1 and j
            // = 2 give 19, 20, 36 and 37. Next to a ring of radius 0, one triangle of each pair
            // has no area.
            int a = i * ring + j, b = a + 1, c = a + ring, d = c + 1;
            tris.insert(tris.end(), {a, b, c, b, d, c});
        }
    mesh->SetVertices(std::move(vertices));
    mesh->SetUVs(std::move(uvs));
    mesh->SetTriangles(std::move(tris), 0);
    mesh->RecalculateNormals();
    return mesh;
}

// Both halves come out top to bottom, five points each: top sweeps from pole to equator, bottom
// from equator to pole, so they can be joined into one profile.
std::vector<std::pair<float, float>> Hemisphere(float radius, float centre, bool top) {
    std::vector<std::pair<float, float>> points;
    constexpr int steps = 4;
    for (int i = 0; i <= steps; ++i) {
        float a = Engine::Mathf::PI * 0.5f * (top ? static_cast<float>(i) / steps
                                                  : static_cast<float>(steps - i) / steps);
        float r = radius * std::sin(a);
        float y = radius * std::cos(a);
        points.emplace_back(r, top ? centre + y : centre - y);
    }
    return points;
}

std::shared_ptr<Mesh> Box() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cube";
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<int> tris;
    const Vector3 axes[6] = {Vector3::right, Vector3::left, Vector3::up, Vector3::down, Vector3::forward,
                             Vector3::back};
    for (const Vector3& n : axes) {
        // u must not be parallel to n, or the cross product would be zero, so the up and down
        // faces use right.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::right : Vector3::up;
        Vector3 w = Vector3::Cross(n, u);
        int base = static_cast<int>(v.size());
        for (int k = 0; k < 4; ++k) {
            float su = (k & 1) ? 0.5f : -0.5f;
            float sw = (k & 2) ? 0.5f : -0.5f;
            v.push_back(n * 0.5f + u * su + w * sw);
            uv.push_back({(k & 1) ? 1.0f : 0.0f, (k & 2) ? 1.0f : 0.0f});
        }
        tris.insert(tris.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
    }
    mesh->SetVertices(std::move(v));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(tris), 0);
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<Mesh> Flat(const char* name, float size, bool facingUp) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    float h = size * 0.5f;
    if (facingUp)
        mesh->SetVertices({{-h, 0, -h}, {h, 0, -h}, {-h, 0, h}, {h, 0, h}});
    else
        mesh->SetVertices({{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}, {h, h, 0}});
    mesh->SetUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    mesh->SetTriangles({0, 3, 1, 0, 2, 3}, 0);
    mesh->SetNormals(std::vector<Vector3>(4, facingUp ? Vector3::up : Vector3::back));
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::CreatePrimitive(MeshKind kind) {
    switch (kind) {
        case MeshKind::Box:
            return Box();
        case MeshKind::Sphere:
            return Lathe("Sphere", [] {
                auto top = Hemisphere(0.5f, 0.0f, true);
                auto bottom = Hemisphere(0.5f, 0.0f, false);
                // The bottom half's first point repeats the equator and is skipped, leaving 5 + 4
                // = 9 rings.
                top.insert(top.end(), bottom.begin() + 1, bottom.end());
                return top;
            }());
        case MeshKind::Capsule:
            return Lathe("Capsule", [] {
                auto top = Hemisphere(0.5f, 0.5f, true);
                auto bottom = Hemisphere(0.5f, -0.5f, false);
                // Both equators stay, at heights 0.5 and -0.5: the band between them is the
                // straight side, and the capsule runs from 1 to -1.
                top.insert(top.end(), bottom.begin(), bottom.end());
                return top;
            }());
        case MeshKind::Cylinder:
            return Lathe("Cylinder", {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, -1.0f}, {0.0f, -1.0f}});
        case MeshKind::Plane:
            return Flat("Plane", 10.0f, true);
        case MeshKind::Quad:
            return Flat("Quad", 1.0f, false);
    }
    return Box();
}

}  // namespace Korvel::Platform::Render
