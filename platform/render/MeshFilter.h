#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/render/Mesh.h"

namespace Korvel::Platform::Render {

// The mesh an object draws. Main thread only.
class MeshFilter final : public Engine::Component {
public:
    // Editor field: mesh, a shape name ("box", "sphere", "capsule", "cylinder", "plane", "quad"; one shared mesh
    // per shape and runtime) or a data mesh (see Mesh::FromJson).
    void Fields(Engine::FieldVisitor& visitor) override;

    std::shared_ptr<Mesh> sharedMesh() const { return meshRef; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    // This filter's own copy, made on first use: changing it changes no other filter.
    std::shared_ptr<Mesh> mesh();

protected:
    void Awake() override;

private:
    std::shared_ptr<Mesh> meshRef;
    bool ownCopy = false;
    nlohmann::json meshData;
};

}  // namespace Korvel::Platform::Render
