/*
 * Gathers the build sources of the loaded scenes, hands them to the navigation world as one
 * asynchronous request and registers the result when it arrives. Init starts a coroutine that gets
 * the operation from UpdateNavMesh, waits for it and then swaps the old data for the new. Dispose
 * raises a flag that the coroutine checks after its wait, so a build that outlasts the stage is
 * discarded.
 */
#include "game/stage/navigation/NavMeshStageBuilder.h"

#include <cmath>
#include <functional>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/navigation/NavigationWorld.h"

namespace Korvel::Hushling::Stage {

namespace Navigation = Platform::Navigation;

HUSHLING_REGISTER_COMPONENT(NavMeshStageBuilder, "Korvel.Hushling.Stage.NavMeshStageBuilder")

void NavMeshStageBuilder::Fields(Engine::FieldVisitor& visitor) {
    visitor("buildBoundSize", buildBoundSize);
    visitor("agentRadius", agentRadius);
    visitor("agentHeight", agentHeight);
    visitor("maxSlope", maxSlope);
    visitor("stepHeight", stepHeight);
    visitor("minRegionArea", minRegionArea);
}

void NavMeshStageBuilder::Init() {
    // Lets a builder that was disposed earlier build again; with the flag still up the coroutine
    // would drop its result.
    isDispose = false;
    StartCoroutine(BuildNavMesh());
}

Engine::Routine NavMeshStageBuilder::BuildNavMesh() {
    auto operation = UpdateNavMesh();
    if (!operation)
        co_return;
    // The lambda holds its own shared pointer, which keeps the operation alive for as long as the
    // wait polls it.
    std::function<bool()> done = [operation] { return operation->isDone(); };
    Engine::WaitUntil wait{done};
    co_await wait;
    // Dispose may have run during the wait. Registering now would add data after the cleanup meant
    // to remove it.
    if (isDispose)
        co_return;
    Navigation::NavigationWorld* world = Navigation::NavigationWorld::Current();
    if (world == nullptr)
        co_return;
    // A failed build leaves before the swap, so data registered by an earlier build stays in use.
    if (!operation->data() || !operation->data()->Succeeded()) {
        Engine::Log::Error("[NavMeshStageBuilder] " + transform().GetPath() + " : the build failed" +
                           (operation->data() ? ": " + operation->data()->error : std::string()));
        co_return;
    }
    // The old data goes first, so that two versions of the stage are not registered together.
    if (navMeshInstance.valid())
        world->RemoveData(navMeshInstance);
    navMeshData = operation->data();
    navMeshInstance = world->AddData(navMeshData);
}

std::shared_ptr<Navigation::NavMeshBuildOperation> NavMeshStageBuilder::UpdateNavMesh() {
    Navigation::NavigationWorld* world = Navigation::NavigationWorld::Current();
    if (world == nullptr)
        return nullptr;
    auto found = FindNavMeshBox();
    navMeshSourcesList.insert(navMeshSourcesList.end(), found.begin(), found.end());
    Navigation::NavMeshBuildRequest request;
    request.settings = CreateBuildSetting();
    request.bounds = QuantizedBounds();
    // Boxes always go into the request, meshes only when they have vertices. The sources are
    // copied, so NavMeshSourcesList still returns them after the request is moved away.
    for (const NavMeshBuildSource& source : navMeshSourcesList) {
        if (source.shape == NavMeshBuildSource::Shape::Box)
            request.sources.boxes.push_back(source.box);
        else if (!source.mesh.vertices.empty())
            request.sources.meshes.push_back(source.mesh);
    }
    return world->BuildAsync(std::move(request));
}

std::vector<NavMeshBuildSource> NavMeshStageBuilder::FindNavMeshBox() const {
    std::vector<NavMeshBuildSource> sources;
    if (Engine::Runtime* runtime = Engine::Runtime::Current())
        for (NavMeshSourceTag* tag : runtime->FindObjectsOfType<NavMeshSourceTag>())
            sources.push_back(tag->GetSource());
    return sources;
}

// Rounds each axis down to a multiple of its step, towards negative infinity: with a step of 2,
// 7.5 becomes 6 and -0.5 becomes -2. A step of zero yields NaN, so no side of buildBoundSize may
// be zero.
Engine::Vector3 NavMeshStageBuilder::Quantize(const Engine::Vector3& v, const Engine::Vector3& quant) {
    return {quant.x * std::floor(v.x / quant.x), quant.y * std::floor(v.y / quant.y),
            quant.z * std::floor(v.z / quant.z)};
}

Navigation::Bounds NavMeshStageBuilder::QuantizedBounds() const {
    // The default side of 20 gives a step of 2, so moving the builder from x = 6.1 to x = 7.9
    // keeps the centre at 6 and the bounds unchanged.
    const Engine::Vector3 quant = buildBoundSize * 0.1f;
    return Navigation::Bounds{Quantize(transform().position(), quant), buildBoundSize};
}

Navigation::AgentSettings NavMeshStageBuilder::CreateBuildSetting() const {
    Navigation::AgentSettings settings;
    // Starts from the world's settings for agent type 0, so fields not overwritten below keep the
    // values found there.
    if (Navigation::NavigationWorld* world = Navigation::NavigationWorld::Current())
        settings = world->GetAgentSettings(0);
    settings.agentTypeId = 0;
    settings.radius = agentRadius;
    settings.height = agentHeight;
    settings.maxSlope = maxSlope;
    settings.maxClimb = stepHeight;
    settings.minRegionArea = minRegionArea;
    return settings;
}

// The handle is emptied even when no world is left, so a second call does nothing. The data
// pointer stays, which is why IsBuilt also tests isDispose.
void NavMeshStageBuilder::ClearNavMesh() {
    if (navMeshInstance.valid())
        if (Navigation::NavigationWorld* world = Navigation::NavigationWorld::Current())
            world->RemoveData(navMeshInstance);
    navMeshInstance = {};
}

void NavMeshStageBuilder::Dispose() {
    isDispose = true;
    ClearNavMesh();
}

void NavMeshStageBuilder::OnDestroy() {
    // An explicit Dispose has already cleaned up. The flag starts out false, so a builder
    // destroyed without Init ever running also logs the warning.
    if (isDispose)
        return;
    Engine::Log::Warning("NavMeshStageBuilder [OnDestroy] This controller was not dispose.");
    Dispose();
}

}  // namespace Korvel::Hushling::Stage
