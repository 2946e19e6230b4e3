#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Platform::Render {
class MeshFilter;
}

namespace Korvel::Hushling::Stage {

// One build source of the random stage's mesh: a box or a mesh, with its local-to-world matrix and its area.
struct NavMeshBuildSource {
    enum class Shape { Mesh, Box };
    Shape shape = Shape::Box;
    Platform::Navigation::BoxSource box;
    Platform::Navigation::MeshSource mesh;
};

// A component that describes a build source of the stage mesh (placed in the area and obstacle templates).
class NavMeshSourceTag : public Engine::Component {
public:
    virtual NavMeshBuildSource GetSource() const = 0;

protected:
    // The object's local-to-world matrix, scale included.
    static Engine::Matrix4x4 LocalToWorld(const Engine::Transform& transform);
};

// A box of `size` around the object, in the object's frame.
class NavMeshBoxTag final : public NavMeshSourceTag {
public:
    Engine::Vector3 size{1, 1, 1};
    void Fields(Engine::FieldVisitor& visitor) override;
    NavMeshBuildSource GetSource() const override;
};

// The shared mesh of a mesh filter, in the filter's frame. No mesh gives an empty mesh source.
class NavMeshMeshTag final : public NavMeshSourceTag {
public:
    Engine::Ref<Platform::Render::MeshFilter> mesheFilter;
    void Fields(Engine::FieldVisitor& visitor) override;
    NavMeshBuildSource GetSource() const override;
};

}  // namespace Korvel::Hushling::Stage
