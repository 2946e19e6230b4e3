#pragma once

#include <memory>
#include <vector>

#include "game/stage/navigation/NavMeshSourceTag.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Platform::Navigation {
class NavMeshBuildOperation;
}

namespace Korvel::Hushling::Stage {

// Builds the random stage's mesh once its areas and obstacles stand: from the box and mesh sources that the
// NavMeshSourceTags of the loaded scenes describe, for agent type 0, inside a box of `buildBoundSize` whose centre
// is the builder's position snapped to a tenth of the box. The build runs off the main thread; the result is
// registered with the runtime's navigation on the frame it lands, until Dispose (or destruction) removes it.
// Main thread only.
class NavMeshStageBuilder final : public Engine::Component {
public:
    Engine::Vector3 buildBoundSize{20, 20, 20};
    // Bake Setting.
    float agentRadius = 0.2f;
    float agentHeight = 1.5f;
    float maxSlope = 50.0f;
    float stepHeight = 0.35f;
    float minRegionArea = 4.0f;

    void Fields(Engine::FieldVisitor& visitor) override;

    // Starts the build.
    void Init();
    std::shared_ptr<Platform::Navigation::NavMeshBuildOperation> UpdateNavMesh();
    std::vector<NavMeshBuildSource> FindNavMeshBox() const;
    Platform::Navigation::Bounds QuantizedBounds() const;
    static Engine::Vector3 Quantize(const Engine::Vector3& v, const Engine::Vector3& quant);
    Platform::Navigation::AgentSettings CreateBuildSetting() const;
    void ClearNavMesh();
    void Dispose();

    bool IsBuilt() const { return navMeshData != nullptr && !isDispose; }
    const std::shared_ptr<const Platform::Navigation::NavMeshData>& NavMeshData() const { return navMeshData; }
    Platform::Navigation::NavMeshDataHandle NavMeshInstance() const { return navMeshInstance; }
    const std::vector<NavMeshBuildSource>& NavMeshSourcesList() const { return navMeshSourcesList; }

protected:
    void OnDestroy() override;

private:
    Engine::Routine BuildNavMesh();

    std::shared_ptr<const Platform::Navigation::NavMeshData> navMeshData;
    Platform::Navigation::NavMeshDataHandle navMeshInstance;
    std::vector<NavMeshBuildSource> navMeshSourcesList;
    bool isDispose = false;
};

}  // namespace Korvel::Hushling::Stage
