#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Engine {
class Runtime;
class Scene;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Navigation {

class NavMeshAgent;
class NavMeshObstacle;

namespace Detail {
class NavMeshInstance;
}

// An asynchronous build. `isDone` turns true on the main thread, in the frame that delivers the result (never on
// the worker), right before the completion callback runs.
class NavMeshBuildOperation {
public:
    bool isDone() const { return done; }
    // The built data once done (empty and marked failed when the build was refused); nullptr before.
    const std::shared_ptr<const NavMeshData>& data() const { return result; }

private:
    friend class NavigationWorld;
    bool done = false;
    std::shared_ptr<const NavMeshData> result;
    std::function<void(const NavMeshBuildOperation&)> onDone;
};

// What a surface asks its scene for: the solid shapes of one scene on the layers of a mask, inside bounds.
struct SourceQuery {
    Engine::Scene* scene = nullptr;
    uint32_t layerMask = 0xffffffffu;
    Bounds bounds;
};

// The navigation of one runtime: registered meshes, queries over all of them, agents and obstacles, and the
// navigation step, which runs once a frame right after the per-frame hooks. Owned by the runtime as an
// extension (see Of), main thread only, except that builds may run on worker threads.
//
// Agents and obstacles are the components NavMeshAgent and NavMeshObstacle; they register themselves while
// enabled. Each agent lives in the crowd of the mesh it stands on; meshes are not linked, so an agent keeps to
// its mesh and queries pick, among the meshes, the one nearest the query's start.
class NavigationWorld {
public:
    NavigationWorld();
    ~NavigationWorld();
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    // The world of a runtime, made and hooked into its frame on first use.
    static NavigationWorld& Of(Engine::Runtime& runtime);
    // The current runtime's world; nullptr without a current runtime.
    static NavigationWorld* Current();

    // Process-wide set-up run on every world as it is made, before anything uses it: how a module this one does
    // not depend on (the physics colliders) plugs into every runtime. Registered by static initialisers before
    // main, read-only afterwards (worlds of runtimes on other threads read the list).
    using WorldSetup = std::function<void(Engine::Runtime&, NavigationWorld&)>;
    static void AddWorldSetup(WorldSetup setup);

    // Agent types: settings that builds and queries look up by id. Type 0 starts with the defaults.
    void SetAgentSettings(const AgentSettings& settings);
    AgentSettings GetAgentSettings(int agentTypeId) const;

    // Builds off the main thread when `workerThreads` is on (on the calling thread inside this call otherwise);
    // `onDone` runs on the main thread when the result is delivered. A refused request is logged here and ends
    // empty and failed. The operation is shared with the caller; dropping it does not cancel the build.
    std::shared_ptr<NavMeshBuildOperation> BuildAsync(NavMeshBuildRequest request,
                                                      std::function<void(const NavMeshBuildOperation&)> onDone = {});
    bool workerThreads = true;
    // Waits for every build under way and delivers their results now (tests and shutdown).
    void FinishBuilds();

    // Registers built data for queries and agents. An empty or failed data gives a handle that carries nothing.
    NavMeshDataHandle AddData(std::shared_ptr<const NavMeshData> data);
    // False, and nothing happens, for a stale handle or a second removal. Agents on the mesh lose it and look
    // for another each step.
    bool RemoveData(NavMeshDataHandle handle);
    bool Contains(NavMeshDataHandle handle) const;
    size_t DataCount() const;

    // The nearest point on any registered mesh within `maxDistance` of `source`, over the areas in the mask.
    bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas) const;
    // A path on the mesh nearest `source` (of the given agent type, or any type when negative).
    bool CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path,
                       int agentTypeId = -1) const;

    // Where surfaces get their build sources. A collector appends the shapes it owns that match the query, and
    // is called on the main thread when a surface starts a build. The physics colliders come in here through
    // platform/navphysics, whose world set-up registers one collector that walks its enabled, non-trigger colliders
    // whose object is active, in `query.scene` and on a layer in `query.layerMask`, and appends a BoxSource per
    // box collider (matrix: the object's local-to-world times a translation to the collider's centre; size: the
    // collider's size), a MeshSource per mesh collider (its mesh's vertices and indices with the object's
    // matrix), and spheres and capsules as their bounding boxes. Returns a token for RemoveSourceCollector.
    using SourceCollector = std::function<void(const SourceQuery&, NavMeshBuildSources&)>;
    int AddSourceCollector(SourceCollector collector);
    void RemoveSourceCollector(int token);
    NavMeshBuildSources CollectSources(const SourceQuery& query) const;

    // The navigation step: obstacles carve, agents follow moved transforms, attach, plan pending paths, are
    // steered for dt seconds and written back to their transforms. Runs from the frame; tests may call it.
    void Step(float deltaTime);
    int64_t StepCount() const { return steps; }

    // --- agents and obstacles (called by their components) -----------------------------------------------------
    NavAgentId AddAgent(NavMeshAgent* agent);
    void RemoveAgent(NavAgentId id);
    bool IsAgentAlive(NavAgentId id) const;
    // The component behind a live id, nullptr for a stale one.
    NavMeshAgent* FindAgent(NavAgentId id) const;
    // The mesh a live agent stands on (an invalid handle when it is off every mesh).
    NavMeshDataHandle AgentMesh(NavAgentId id) const;
    // The crowd slot behind a live agent on a mesh (-1 otherwise); indices are reused, ids are not.
    int AgentCrowdIndex(NavAgentId id) const;

    NavObstacleId AddObstacle(NavMeshObstacle* obstacle);
    void RemoveObstacle(NavObstacleId id);
    bool IsObstacleAlive(NavObstacleId id) const;

private:
    friend class NavMeshAgent;
    struct MeshRecord;
    struct AgentRecord;
    struct ObstacleRecord;
    struct BuildJob;

    void Attach(Engine::Runtime& owner);
    bool ComponentAlive(Engine::ObjectId component) const;
    void DeliverFinishedBuilds(bool wait);
    MeshRecord* FindMesh(NavMeshDataHandle handle);
    const MeshRecord* FindMesh(NavMeshDataHandle handle) const;
    AgentRecord* FindAgentRecord(NavAgentId id);
    const AgentRecord* FindAgentRecord(NavAgentId id) const;
    // The mesh (of a type, or any when negative) whose nearest point within its agent extents is nearest.
    const MeshRecord* MeshNear(const Vector3& point, int agentTypeId, Vector3* snapped) const;

    void SyncObstacles();
    void StepAgentBefore(AgentRecord& record);
    void StepAgentAfter(AgentRecord& record, float deltaTime);
    bool PlaceAgent(AgentRecord& record, const Vector3& point);
    void DetachAgent(AgentRecord& record);
    void PlanPath(AgentRecord& record);
    void WriteBack(AgentRecord& record, float deltaTime);
    float RemainingOnCorridor(const AgentRecord& record) const;

    // For NavMeshAgent.
    struct AgentStatus {
        bool onMesh = false;
        bool pending = false;
        bool hasPath = false;
        float remaining = 0.0f;
        NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    };
    AgentStatus StatusOf(NavAgentId id) const;
    bool AgentSetDestination(NavAgentId id);
    bool AgentMove(NavAgentId id, const Vector3& offset);
    bool AgentWarp(NavAgentId id, const Vector3& position);
    bool AgentCalculatePath(NavAgentId id, const Vector3& target, NavMeshPath& path) const;
    void AgentStopPath(NavAgentId id);
    Vector3 AgentVelocity(NavAgentId id) const;

    Engine::Runtime* runtime = nullptr;
    int phaseToken = 0;
    int64_t steps = 0;
    std::map<int, AgentSettings> agentTypes;

    std::vector<MeshRecord> meshes;
    std::vector<uint32_t> meshOrder;  // live slots in registration order
    std::vector<AgentRecord> agents;
    std::vector<uint32_t> agentOrder;
    std::vector<uint32_t> freeAgentSlots;
    std::vector<ObstacleRecord> obstacles;
    std::vector<uint32_t> obstacleOrder;
    std::vector<uint32_t> freeObstacleSlots;

    std::vector<std::pair<int, SourceCollector>> collectors;
    int nextCollectorToken = 1;

    std::vector<std::unique_ptr<BuildJob>> jobs;
};

// Static access through the current runtime's world, in the engine's spelling.
namespace NavMesh {
bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas);
bool CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path);
NavMeshDataHandle AddNavMeshData(std::shared_ptr<const NavMeshData> data);
bool RemoveNavMeshData(NavMeshDataHandle handle);
}  // namespace NavMesh

}  // namespace Korvel::Platform::Navigation
