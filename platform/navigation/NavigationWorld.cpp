/*
 * Runs navigation for one runtime: it holds the registered meshes, the agents walking them and the
 * obstacles carving them, and answers point and path queries. Records sit in arrays and are named
 * by slot and generation, while separate lists fix the order they are visited in. Step delivers
 * finished builds, carves obstacles, places agents and plans their paths, advances the crowds and
 * writes the poses back to the transforms. Builds may run on worker threads, but their results are
 * published by the thread that delivers them. Setting a destination just marks a record, and the
 * next step acts on it.
 */
#include "platform/navigation/NavigationWorld.h"

#include <DetourCommon.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <cmath>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/detail/NavMeshInstance.h"

namespace Korvel::Platform::Navigation {

using Detail::NavMeshInstance;
using Detail::Ptr;
using Detail::ToVector;

namespace {
// Within this of the end of its path an agent has arrived, whatever its stopping distance.
constexpr float ArrivalEpsilon = 0.05f;
// A destination off the mesh is taken at the nearest mesh point within this, horizontally.
constexpr float DestinationReach = 5.0f;

// A NaN or infinite coordinate would make the distance comparisons meaningless, so queries refuse
// such points before searching.
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// The slot is free while `data` is null. Its generation outlives the mesh, so handles from before
// a removal stop matching.
struct NavigationWorld::MeshRecord {
    uint32_t generation = 0;
    std::shared_ptr<const NavMeshData> data;
    std::unique_ptr<NavMeshInstance> instance;  // nullptr for empty or failed data
};

// What is known of one agent between steps. A `crowdIndex` below zero means it stands on no mesh
// and `mesh` is empty, so code tests the index before it follows `mesh`.
struct NavigationWorld::AgentRecord {
    uint32_t generation = 0;
    NavMeshAgent* agent = nullptr;  // nullptr while the slot is free
    Engine::ObjectId component;     // dead from the moment its destroy is asked for
    NavMeshDataHandle mesh;
    int crowdIndex = -1;
    // A destination waits to be planned. It stays set while the agent is off the mesh, so the walk
    // begins once the agent is placed.
    bool pending = false;
    bool hasDestination = false;
    bool hasPath = false;
    // Set when the walk is over. `hasPath` stays true then, which tells a finished walk from a
    // missing one.
    bool arrived = false;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    float remaining = 0.0f;
    // The position read back after the last write made here. A transform that differs from it was
    // moved from outside.
    Vector3 lastWritten;
    // Placed at its transform in this step with no walk of its own: the crowd's step leaves it there.
    bool held = false;
    Vector3 heldAt;
};

struct NavigationWorld::ObstacleRecord {
    uint32_t generation = 0;
    NavMeshObstacle* obstacle = nullptr;
    Engine::ObjectId component;
    // One carve in one mesh. The generation goes with the slot because another mesh can take the
    // slot over, and `ref` means nothing to its tile cache.
    struct Applied {
        uint32_t meshSlot;
        uint32_t meshGeneration;
        dtObstacleRef ref;
    };
    std::vector<Applied> applied;
    // The shape seen in the last step; comparing it with the present one detects movement.
    ObstacleShape shape;
    bool refusalLogged = false;
};

// Ties a build to its thread. The worker writes `result` and then sets `finished`, so `result` may
// be read only after seeing that flag or joining. Jobs live on the heap, so their addresses hold
// while the list changes.
struct NavigationWorld::BuildJob {
    std::shared_ptr<NavMeshBuildOperation> operation;
    std::shared_ptr<NavMeshData> result;
    std::thread worker;
    std::atomic<bool> finished{false};
    bool refused = false;  // already logged when asked for
};

NavigationWorld::NavigationWorld() {
    agentTypes[0] = AgentSettings{};
}

NavigationWorld::~NavigationWorld() {
    // Workers write into their jobs and must end before those are freed. Destroying a joinable
    // std::thread would also terminate the program.
    for (auto& job : jobs)
        if (job->worker.joinable())
            job->worker.join();
    // The callback captures `this`, so it must not outlive the world.
    if (runtime != nullptr && phaseToken != 0)
        runtime->RemovePhaseCallback(phaseToken);
}

namespace {
// A function-local static is built on first use, so a setup can be added during static
// initialisation, whatever the order of the files.
std::vector<NavigationWorld::WorldSetup>& WorldSetups() {
    static std::vector<NavigationWorld::WorldSetup> setups;
    return setups;
}
}  // namespace

// The setup runs for worlds attached from now on; those already attached are not revisited.
void NavigationWorld::AddWorldSetup(WorldSetup setup) {
    WorldSetups().push_back(std::move(setup));
}

// The first call for a runtime attaches the world and then runs the setups. `runtime` is set
// before they run, so a setup that calls Of gets this world and does not attach it again.
NavigationWorld& NavigationWorld::Of(Engine::Runtime& runtime) {
    NavigationWorld& world = runtime.Extension<NavigationWorld>();
    if (world.runtime == nullptr) {
        world.Attach(runtime);
        for (const WorldSetup& setup : WorldSetups())
            setup(runtime, world);
    }
    return world;
}

NavigationWorld* NavigationWorld::Current() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? &Of(*runtime) : nullptr;
}

void NavigationWorld::Attach(Engine::Runtime& owner) {
    runtime = &owner;
    phaseToken = owner.AddPhaseCallback(Engine::FramePhase::Navigation,
                                        [this] { Step(runtime->Clock().deltaTime); });
}

// Affects requests made afterwards; a request holds its own copy of the settings, so a build under
// way keeps the old ones.
void NavigationWorld::SetAgentSettings(const AgentSettings& settings) {
    agentTypes[settings.agentTypeId] = settings;
}

AgentSettings NavigationWorld::GetAgentSettings(int agentTypeId) const {
    auto it = agentTypes.find(agentTypeId);
    if (it != agentTypes.end())
        return it->second;
    // An unknown type gets the defaults under its own id. They are not stored.
    AgentSettings fallback;
    fallback.agentTypeId = agentTypeId;
    return fallback;
}

// --- builds --------------------------------------------------------------------------------------------------

std::shared_ptr<NavMeshBuildOperation> NavigationWorld::BuildAsync(
    NavMeshBuildRequest request, std::function<void(const NavMeshBuildOperation&)> onDone) {
    // Refused, threaded and immediate builds all end as a job in the list, so `onDone` comes from
    // a later delivery and does not run inside this call.
    auto job = std::make_unique<BuildJob>();
    job->operation = std::make_shared<NavMeshBuildOperation>();
    job->operation->onDone = std::move(onDone);
    if (std::string problem = ValidateBuildRequest(request); !problem.empty()) {
        Engine::Log::Error("Navigation build refused: " + problem);
        job->refused = true;
        // The builder answers a refused request with empty data marked failed, so delivery can
        // treat it like other results. `refused` keeps the reason from being logged twice.
        job->result = BuildNavMeshData(request);
        job->finished = true;
    } else if (workerThreads) {
        BuildJob* raw = job.get();
        // The thread holds a plain pointer to the job, which stays good because both delivery and
        // the destructor join before freeing it. The request moves into the lambda, so the thread
        // does not depend on the caller's copy.
        raw->worker = std::thread([raw, request = std::move(request)] {
            raw->result = BuildNavMeshData(request);
            // Release pairs with the acquire in delivery: a thread that reads true also sees the
            // complete result.
            raw->finished.store(true, std::memory_order_release);
        });
    } else {
        job->result = BuildNavMeshData(request);
        job->finished = true;
    }
    auto operation = job->operation;
    jobs.push_back(std::move(job));
    return operation;
}

// Blocks until the builds now listed have ended, then delivers them. Builds started by their
// callbacks are left for a later delivery.
void NavigationWorld::FinishBuilds() {
    DeliverFinishedBuilds(true);
}

// With `wait` set it joins jobs that still run; otherwise it takes the finished ones and leaves
// the others in their order.
void NavigationWorld::DeliverFinishedBuilds(bool wait) {
    // Callbacks may start builds of their own: those wait for the next delivery.
    std::vector<std::unique_ptr<BuildJob>> ready;
    for (auto it = jobs.begin(); it != jobs.end();) {
        if (wait || (*it)->finished.load(std::memory_order_acquire)) {
            // Refused and immediate builds have no thread to join. Once `finished` is set, the
            // worker has only to return.
            if ((*it)->worker.joinable())
                (*it)->worker.join();
            ready.push_back(std::move(*it));
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& job : ready) {
        NavMeshBuildOperation& op = *job->operation;
        if (!job->result->Succeeded() && !job->refused)
            Engine::Log::Error("Navigation build failed: " + job->result->error);
        // Stored before the callback runs, so the callback already sees a finished operation with
        // its data.
        op.result = std::move(job->result);
        op.done = true;
        if (op.onDone) {
            // Moved out so that the callback and what it captured are freed after the call, even
            // while others hold the operation.
            auto callback = std::move(op.onDone);
            // A callback that throws a standard exception must not keep the remaining builds from
            // being delivered.
            try {
                callback(op);
            } catch (const std::exception& e) {
                Engine::Log::Error(std::string("Navigation build callback failed: ") + e.what());
            }
        }
    }
}

// --- data ----------------------------------------------------------------------------------------------------

NavMeshDataHandle NavigationWorld::AddData(std::shared_ptr<const NavMeshData> data) {
    if (data == nullptr) {
        Engine::Log::Error("Navigation: no data to add");
        return {};
    }
    // Empty, failed or unloadable data still takes a slot and gets a valid handle. It has no
    // instance, so queries, carving and the crowd update pass over it.
    std::unique_ptr<NavMeshInstance> instance;
    if (data->Succeeded() && !data->Empty()) {
        std::string error;
        instance = NavMeshInstance::Create(data, error);
        if (instance == nullptr)
            Engine::Log::Error("Navigation: mesh data could not be loaded: " + error);
    }
    // Takes the lowest slot without data: with 0 and 2 in use the mesh goes to 1, and with no gap
    // the array grows.
    uint32_t slot = 0;
    while (slot < meshes.size() && meshes[slot].data != nullptr)
        ++slot;
    // Growing may move the records, so a MeshRecord pointer or reference must not be held across
    // AddData.
    if (slot == meshes.size())
        meshes.emplace_back();
    MeshRecord& record = meshes[slot];
    // Generation 0 means no mesh, so the count goes from 4294967295 to 1.
    record.generation = record.generation + 1 == 0 ? 1 : record.generation + 1;
    record.data = std::move(data);
    record.instance = std::move(instance);
    // Appended last, so where two meshes are equally near a point, queries keep the one added
    // first.
    meshOrder.push_back(slot);
    return {slot, record.generation};
}

bool NavigationWorld::RemoveData(NavMeshDataHandle handle) {
    MeshRecord* record = FindMesh(handle);
    if (record == nullptr)
        return false;
    for (uint32_t a : agentOrder) {
        AgentRecord& agent = agents[a];
        if (agent.mesh == handle) {
            // The crowd goes with the instance, so its index is simply forgotten. An agent with a
            // destination is marked to plan again once it stands on a mesh.
            agent.crowdIndex = -1;
            agent.mesh = {};
            agent.hasPath = false;
            agent.pending = agent.hasDestination;
        }
    }
    // The carves vanish with the tile cache, so their refs are dropped without being removed one
    // by one.
    for (uint32_t o : obstacleOrder) {
        auto& applied = obstacles[o].applied;
        std::erase_if(applied, [&](const ObstacleRecord::Applied& a) { return a.meshSlot == handle.slot; });
    }
    record->instance.reset();
    record->data.reset();
    // The generation moves on at once, so this handle and its copies are stale from here.
    record->generation = record->generation + 1 == 0 ? 1 : record->generation + 1;
    std::erase(meshOrder, handle.slot);
    return true;
}

bool NavigationWorld::Contains(NavMeshDataHandle handle) const {
    return FindMesh(handle) != nullptr;
}

size_t NavigationWorld::DataCount() const {
    return meshOrder.size();
}

// Checks slot, generation and data together. The pointer holds until `meshes` grows, and the
// record it names may have no instance.
NavigationWorld::MeshRecord* NavigationWorld::FindMesh(NavMeshDataHandle handle) {
    if (!handle.valid() || handle.slot >= meshes.size())
        return nullptr;
    MeshRecord& r = meshes[handle.slot];
    return r.generation == handle.generation && r.data != nullptr ? &r : nullptr;
}

const NavigationWorld::MeshRecord* NavigationWorld::FindMesh(NavMeshDataHandle handle) const {
    // The other overload changes nothing, so casting const away only saves writing the lookup
    // twice.
    return const_cast<NavigationWorld*>(this)->FindMesh(handle);
}

// --- queries -------------------------------------------------------------------------------------------------

bool NavigationWorld::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask) const {
    // Resetting puts the distance at infinity, so the first hit at a finite distance is taken and
    // later ones must be strictly nearer.
    hit = NavMeshHit{};
    if (!Finite(source) || !std::isfinite(maxDistance) || maxDistance < 0)
        return false;
    for (uint32_t slot : meshOrder) {
        const MeshRecord& r = meshes[slot];
        if (r.instance == nullptr)
            continue;
        NavMeshHit candidate = r.instance->Sample(source, maxDistance, areaMask);
        if (candidate.hit && candidate.distance < hit.distance)
            hit = candidate;
    }
    return hit.hit;
}

// Finds the mesh whose surface is nearest, each searched within its own agent extents: of surfaces
// 0.3 m and 0.1 m away, the second wins. A negative `agentTypeId` accepts meshes of any type.
// `snapped` is left untouched when nothing is found.
const NavigationWorld::MeshRecord* NavigationWorld::MeshNear(const Vector3& point, int agentTypeId,
                                                             Vector3* snapped) const {
    const MeshRecord* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (uint32_t slot : meshOrder) {
        const MeshRecord& r = meshes[slot];
        if (r.instance == nullptr || (agentTypeId >= 0 && r.data->settings.agentTypeId != agentTypeId))
            continue;
        Vector3 nearest;
        if (r.instance->Nearest(point, r.instance->AgentExtents(), r.instance->Filter(AllAreas), nearest) == 0)
            continue;
        float d = Vector3::Distance(point, nearest);
        if (d < bestDistance) {
            bestDistance = d;
            best = &r;
            if (snapped != nullptr)
                *snapped = nearest;
        }
    }
    return best;
}

bool NavigationWorld::CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path,
                                    int agentTypeId) const {
    path.ClearCorners();
    if (!Finite(source) || !Finite(target))
        return false;
    // The start alone picks the mesh, and the search stays on it, so a target on another
    // registered mesh is not reached by crossing over.
    const MeshRecord* r = MeshNear(source, agentTypeId, nullptr);
    if (r == nullptr)
        return false;
    std::vector<dtPolyRef> polys;
    Vector3 reached, startPoint;
    dtPolyRef startRef = 0;
    dtQueryFilter filter = r->instance->Filter(areaMask);
    NavMeshPathStatus status = r->instance->FindPath(source, target, filter, polys, reached, startRef, startPoint);
    if (status == NavMeshPathStatus::PathInvalid)
        return false;
    r->instance->StraightPath(startPoint, reached, polys.data(), static_cast<int>(polys.size()), path.corners);
    // A partial path also returns true; a caller that needs the target itself must look at
    // `path.status`.
    path.status = status;
    return !path.corners.empty();
}

// --- source collectors ---------------------------------------------------------------------------------------

int NavigationWorld::AddSourceCollector(SourceCollector collector) {
    // Tokens count up and are not handed out again on removal, so an old token does not remove a
    // later collector.
    int token = nextCollectorToken++;
    collectors.emplace_back(token, std::move(collector));
    return token;
}

void NavigationWorld::RemoveSourceCollector(int token) {
    std::erase_if(collectors, [token](const auto& c) { return c.first == token; });
}

// Collectors fill one shared result in the order they were added, which fixes the order of the
// sources in the request. A collector must not add or remove collectors meanwhile, since that
// could invalidate the loop.
NavMeshBuildSources NavigationWorld::CollectSources(const SourceQuery& query) const {
    NavMeshBuildSources sources;
    for (const auto& [token, collect] : collectors)
        collect(query, sources);
    return sources;
}

// --- agents --------------------------------------------------------------------------------------------------

namespace {
// Takes the oldest free slot (or a new one) and resets its record under the next generation, which skips 0 so a
// default id never names a live record.
template <class Record>
uint32_t ClaimSlot(std::vector<Record>& records, std::vector<uint32_t>& freeSlots) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.front();
        freeSlots.erase(freeSlots.begin());
    } else {
        slot = static_cast<uint32_t>(records.size());
        // Growing may move the existing records, so callers index the array after the claim.
        records.emplace_back();
    }
    Record& r = records[slot];
    // Read before the reset wipes it: a slot at generation 6 comes back at 7 with its other fields
    // at their defaults.
    uint32_t generation = r.generation + 1 == 0 ? 1 : r.generation + 1;
    r = Record{};
    r.generation = generation;
    return slot;
}
}  // namespace

// Registers the agent without placing it; the next step does that. The object id is kept beside
// the pointer to tell whether the pointer may still be followed.
NavAgentId NavigationWorld::AddAgent(NavMeshAgent* agent) {
    const uint32_t slot = ClaimSlot(agents, freeAgentSlots);
    AgentRecord& r = agents[slot];
    const uint32_t generation = r.generation;
    r.agent = agent;
    r.component = agent->Id();
    agentOrder.push_back(slot);
    return {slot, generation};
}

void NavigationWorld::RemoveAgent(NavAgentId id) {
    // Checked by hand because FindAgentRecord refuses a component that is being destroyed, and its
    // record must still be released then.
    if (!id.valid() || id.slot >= agents.size() || agents[id.slot].generation != id.generation ||
        agents[id.slot].agent == nullptr)
        return;
    AgentRecord* r = &agents[id.slot];
    // Comes first, while the record still names the agent's mesh and its place in the crowd.
    DetachAgent(*r);
    r->agent = nullptr;
    // Old ids go stale here, not when the slot is reused. Claiming counts up again, so an agent
    // removed at generation 1 is followed by one at 3.
    r->generation = r->generation + 1 == 0 ? 1 : r->generation + 1;
    std::erase(agentOrder, id.slot);
    freeAgentSlots.push_back(id.slot);
}

bool NavigationWorld::IsAgentAlive(NavAgentId id) const {
    return FindAgentRecord(id) != nullptr;
}

NavMeshAgent* NavigationWorld::FindAgent(NavAgentId id) const {
    const AgentRecord* r = FindAgentRecord(id);
    return r != nullptr ? r->agent : nullptr;
}

NavMeshDataHandle NavigationWorld::AgentMesh(NavAgentId id) const {
    const AgentRecord* r = FindAgentRecord(id);
    return r != nullptr && r->crowdIndex >= 0 ? r->mesh : NavMeshDataHandle{};
}

int NavigationWorld::AgentCrowdIndex(NavAgentId id) const {
    const AgentRecord* r = FindAgentRecord(id);
    return r != nullptr ? r->crowdIndex : -1;
}

// Adds liveness to the slot and generation checks, so operations on an agent being destroyed find
// nothing. The pointer holds until an agent is added, since that may move the records.
NavigationWorld::AgentRecord* NavigationWorld::FindAgentRecord(NavAgentId id) {
    if (!id.valid() || id.slot >= agents.size())
        return nullptr;
    AgentRecord& r = agents[id.slot];
    return r.generation == id.generation && r.agent != nullptr && ComponentAlive(r.component) ? &r : nullptr;
}

const NavigationWorld::AgentRecord* NavigationWorld::FindAgentRecord(NavAgentId id) const {
    return const_cast<NavigationWorld*>(this)->FindAgentRecord(id);
}

// --- obstacles -----------------------------------------------------------------------------------------------

NavObstacleId NavigationWorld::AddObstacle(NavMeshObstacle* obstacle) {
    const uint32_t slot = ClaimSlot(obstacles, freeObstacleSlots);
    ObstacleRecord& r = obstacles[slot];
    const uint32_t generation = r.generation;
    r.obstacle = obstacle;
    r.component = obstacle->Id();
    obstacleOrder.push_back(slot);
    return {slot, generation};
}

void NavigationWorld::RemoveObstacle(NavObstacleId id) {
    // As for agents, liveness is left out of the test so that a destroyed obstacle can still
    // release its slot and carves.
    if (!id.valid() || id.slot >= obstacles.size() || obstacles[id.slot].generation != id.generation ||
        obstacles[id.slot].obstacle == nullptr)
        return;
    ObstacleRecord& r = obstacles[id.slot];
    // Queued in the tile caches; the carve lifts at the next step.
    for (const auto& a : r.applied)
        if (MeshRecord* m = FindMesh({a.meshSlot, a.meshGeneration}); m != nullptr && m->instance != nullptr)
            m->instance->RemoveObstacle(a.ref);
    r.applied.clear();
    r.obstacle = nullptr;
    r.generation = r.generation + 1 == 0 ? 1 : r.generation + 1;
    std::erase(obstacleOrder, id.slot);
    freeObstacleSlots.push_back(id.slot);
}

bool NavigationWorld::IsObstacleAlive(NavObstacleId id) const {
    return id.valid() && id.slot < obstacles.size() && obstacles[id.slot].generation == id.generation &&
           obstacles[id.slot].obstacle != nullptr && ComponentAlive(obstacles[id.slot].component);
}

// Before a runtime is attached there is no object table to ask, so components count as alive.
bool NavigationWorld::ComponentAlive(Engine::ObjectId component) const {
    return runtime == nullptr || runtime->Objects().IsAlive(component);
}

// Brings the carves in line with the obstacles as they are now: lifts those that no longer fit,
// adds missing ones, then has the meshes apply the queued changes. Because it polls, components
// need not report a change.
void NavigationWorld::SyncObstacles() {
    for (uint32_t slot : obstacleOrder) {
        ObstacleRecord& r = obstacles[slot];
        // A destroyed obstacle carves nothing from its destroy call on; its hook removes the record.
        const bool alive = ComponentAlive(r.component);
        // The tests on `alive` keep a dead component from being read; its last known shape stands
        // in.
        const bool active = alive && r.obstacle->carving;
        const ObstacleShape shape = alive ? r.obstacle->WorldShape() : r.shape;
        // A new record holds the default shape and so usually counts as moved, which has no effect
        // while it has no carves.
        const bool moved = !(shape == r.shape);
        // Lift carves that no longer apply (gone, moved or switched off).
        std::erase_if(r.applied, [&](const ObstacleRecord::Applied& a) {
            MeshRecord* m = FindMesh({a.meshSlot, a.meshGeneration});
            // A mesh that is gone took its carve with it, so the entry is dropped without a
            // removal.
            if (m == nullptr)
                return true;
            // An unchanged obstacle that still overlaps keeps its carve, so standing still queues
            // no work.
            if (active && !moved && m->instance->Overlaps(shape))
                return false;
            m->instance->RemoveObstacle(a.ref);
            return true;
        });
        // Stored even while carving is off, so movement is measured from the last step and not
        // from the last carve.
        r.shape = shape;
        if (!active)
            continue;
        for (uint32_t meshSlot : meshOrder) {
            MeshRecord& m = meshes[meshSlot];
            if (m.instance == nullptr || !m.instance->Overlaps(shape))
                continue;
            // A moved obstacle lost its entries above and is carved afresh here, while a still one
            // is found and skipped.
            bool already = std::any_of(r.applied.begin(), r.applied.end(),
                                       [&](const ObstacleRecord::Applied& a) { return a.meshSlot == meshSlot; });
            if (already)
                continue;
            dtObstacleRef ref = m.instance->AddObstacle(shape);
            if (ref == 0) {
                // Tried again each step; said once.
                if (!r.refusalLogged)
                    Engine::Log::Warning("Navigation: obstacle '" + r.obstacle->name() +
                                         "' not carved: the mesh holds its maximum of obstacles");
                r.refusalLogged = true;
                continue;
            }
            r.applied.push_back({meshSlot, m.generation, ref});
        }
    }
    // Applied once all obstacles are queued, so the lift and the new carve of a moved obstacle can
    // land in the same step.
    for (uint32_t meshSlot : meshOrder)
        if (MeshRecord& m = meshes[meshSlot]; m.instance != nullptr && !m.instance->ApplyObstacles())
            Engine::Log::Warning("Navigation: obstacle updates capped in one step; the rest follow next step");
}

// --- the step ------------------------------------------------------------------------------------------------

void NavigationWorld::Step(float deltaTime) {
    // The order below matters. Builds land first so that new meshes are carved and walked at once;
    // carving precedes planning so that paths go round the obstacles; the crowds move after
    // planning, and transforms are written last.
    ++steps;
    DeliverFinishedBuilds(false);
    SyncObstacles();
    // Snapshot: an agent disabled by code reacting to a move is simply skipped.
    const std::vector<uint32_t> order = agentOrder;
    // Asked again before each use, because stepping one agent can lead to another being disabled
    // or destroyed.
    auto live = [&](uint32_t slot) { return agents[slot].agent != nullptr && ComponentAlive(agents[slot].component); };
    for (uint32_t slot : order)
        if (live(slot))
            StepAgentBefore(agents[slot]);
    // With no time passing, as in a paused frame, agents are still placed and planned but the
    // crowds do not move them.
    if (deltaTime > 0.0f) {
        for (uint32_t meshSlot : meshOrder)
            if (MeshRecord& m = meshes[meshSlot]; m.instance != nullptr)
                m.instance->Crowd().update(deltaTime, nullptr);
    }
    for (uint32_t slot : order)
        if (live(slot))
            StepAgentAfter(agents[slot], deltaTime);
}

// Settles where the agent is, hands the component's present values to the crowd and plans a
// waiting path, all before the crowd moves.
void NavigationWorld::StepAgentBefore(AgentRecord& r) {
    NavMeshAgent& agent = *r.agent;
    Engine::Transform& t = agent.transform();
    const Vector3 position = t.position();
    r.held = false;
    if (r.crowdIndex < 0) {
        // Tried in each step while the agent is off the mesh, so it joins once a suitable mesh
        // comes within reach.
        r.held = PlaceAgent(r, position);
    } else if (!Engine::ExactlyEqual(position, r.lastWritten)) {
        r.held = PlaceAgent(r, position);
        if (!r.held)
            DetachAgent(r);
    }
    if (r.crowdIndex < 0)
        return;
    // Placement put the snapped position into `lastWritten`, so this is the pose a held agent
    // returns to after the crowd update.
    r.heldAt = r.lastWritten;
    // No null test is needed: removing a mesh also clears the index and handle of its agents.
    MeshRecord& m = *FindMesh(r.mesh);
    dtCrowd& crowd = m.instance->Crowd();
    dtCrowdAgentParams params = crowd.getAgent(r.crowdIndex)->params;
    params.radius = std::max(0.0f, agent.radius);
    params.height = std::max(0.01f, agent.height);
    params.maxAcceleration = std::max(0.0f, agent.acceleration);
    float maxSpeed = agent.isStopped ? 0.0f : std::max(0.0f, agent.speed);
    // Caps the speed at what the acceleration can brake within the distance left, by v =
    // sqrt(2ad). With acceleration 8, 2 m remaining and a stopping distance of 1 m, the cap is
    // sqrt(16) = 4; at the stopping distance it is 0.
    if (agent.autoBraking && r.hasPath && !r.arrived) {
        const float brakeDistance = std::max(0.0f, r.remaining - agent.stoppingDistance);
        maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * params.maxAcceleration * brakeDistance));
    }
    params.maxSpeed = maxSpeed;
    crowd.updateAgentParameters(r.crowdIndex, &params);
    if (r.pending)
        PlanPath(r);
    // A walk of its own ends the hold. An agent without a path, or one that has arrived, stays
    // where it was put.
    if (r.hasPath && !r.arrived)
        r.held = false;
}

void NavigationWorld::StepAgentAfter(AgentRecord& r, float deltaTime) {
    if (r.crowdIndex < 0)
        return;
    MeshRecord& m = *FindMesh(r.mesh);
    dtCrowd& crowd = m.instance->Crowd();
    if (r.held) {
        // Whatever put it there (a stream, a teleport, its own enabling) decides where it is: neighbours it
        // overlaps must not shove it off that pose in the same step, or a streamed copy would fight its stream.
        dtCrowdAgent* held = crowd.getEditableAgent(r.crowdIndex);
        Vector3 snapped;
        dtPolyRef ref = m.instance->Nearest(r.heldAt, m.instance->AgentExtents(), m.instance->Filter(AllAreas), snapped);
        // Corridor and position are set together, since the corridor must start on the polygon
        // under the agent. If none is found, the crowd's position stands.
        if (ref != 0) {
            held->corridor.reset(ref, Ptr(r.heldAt));
            dtVcopy(held->npos, Ptr(r.heldAt));
        }
        // Clears the speed gained from neighbours, so the push does not carry over into the next
        // step.
        dtVset(held->vel, 0, 0, 0);
        dtVset(held->dvel, 0, 0, 0);
        dtVset(held->nvel, 0, 0, 0);
        r.held = false;
    }
    const dtCrowdAgent* ca = crowd.getAgent(r.crowdIndex);
    if (r.hasPath && !r.arrived) {
        if (ca->targetState == DT_CROWDAGENT_TARGET_VALID)
            r.remaining = RemainingOnCorridor(r);
        // With a stopping distance of 1 m, the agent arrives at 1 m or less and keeps reporting
        // that distance. With 0, the 0.05 m tolerance decides and the distance becomes 0.
        if (r.remaining <= std::max(r.agent->stoppingDistance, ArrivalEpsilon)) {
            r.arrived = true;
            if (r.remaining <= ArrivalEpsilon)
                r.remaining = 0.0f;
            // Without a target the crowd stops steering the agent forward, and `arrived` keeps
            // later steps out of this block.
            crowd.resetMoveTarget(r.crowdIndex);
        }
    }
    WriteBack(r, deltaTime);
}

// Puts the agent on the nearest mesh for its type: moved in place if it is already in that crowd,
// otherwise taken out of the old one and added to the new. It fails with the record unchanged when
// no mesh is near, and with the agent detached when the crowd is full.
bool NavigationWorld::PlaceAgent(AgentRecord& r, const Vector3& point) {
    NavMeshAgent& agent = *r.agent;
    Vector3 snapped;
    const MeshRecord* found = MeshNear(point, agent.agentTypeId, &snapped);
    if (found == nullptr)
        return false;
    // The record's offset from the start of the array is its slot.
    NavMeshDataHandle handle{static_cast<uint32_t>(found - meshes.data()), found->generation};
    dtCrowd& crowd = found->instance->Crowd();
    if (r.crowdIndex >= 0 && r.mesh == handle) {
        dtCrowdAgent* ca = crowd.getEditableAgent(r.crowdIndex);
        // MeshNear gives the mesh but not the polygon, so the lookup is repeated to get one for
        // the corridor.
        dtPolyRef ref = found->instance->Nearest(point, found->instance->AgentExtents(),
                                                 found->instance->Filter(AllAreas), snapped);
        ca->corridor.reset(ref, Ptr(snapped));
        // The boundary caches walls around the old position; kept, they would steer the agent at
        // the new one.
        ca->boundary.reset();
        dtVcopy(ca->npos, Ptr(snapped));
        dtVset(ca->vel, 0, 0, 0);
        dtVset(ca->dvel, 0, 0, 0);
        dtVset(ca->nvel, 0, 0, 0);
        ca->topologyOptTime = 0;
    } else {
        // Must precede joining another crowd, or the old one would keep an agent that others still
        // avoid.
        DetachAgent(r);
        dtCrowdAgentParams params;
        // Fields not set below, such as the query filter index and the separation weight, stay
        // zero.
        std::memset(&params, 0, sizeof params);
        params.radius = std::max(0.0f, agent.radius);
        params.height = std::max(0.01f, agent.height);
        params.maxAcceleration = std::max(0.0f, agent.acceleration);
        params.maxSpeed = std::max(0.0f, agent.speed);
        // Both ranges grow with the radius: at 0.5 m, neighbours and walls count within 6 m and
        // path shortcuts within 15 m.
        params.collisionQueryRange = params.radius * 12.0f;
        params.pathOptimizationRange = params.radius * 30.0f;
        // No separation: DetourCrowd pushes agents apart anywhere within the query range (six radii), which
        // holds two agents walking side by side off their goals for good; avoidance alone keeps them from meeting.
        params.updateFlags =
            DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // An index into the crowd's sets of avoidance parameters, not a strength in itself.
        params.obstacleAvoidanceType = 3;
        int index = crowd.addAgent(Ptr(snapped), &params);
        if (index < 0) {
            Engine::Log::Warning("Navigation: agent '" + agent.name() + "' not placed: its mesh's crowd is full");
            return false;
        }
        r.crowdIndex = index;
        r.mesh = handle;
        // The crowd settles a new agent on the mesh itself, so its answer is what the transform
        // gets.
        snapped = ToVector(crowd.getAgent(index)->npos);
    }
    // The old corridor no longer fits, so the walk is planned again from the new place.
    if (r.hasDestination)
        r.pending = true;
    r.hasPath = false;
    r.arrived = false;
    agent.transform().SetPosition(snapped);
    // Read back, not copied: passing through a parent's transform can change the last bits, and
    // the exact comparison in the next step would take that for an outside move.
    r.lastWritten = agent.transform().position();
    return true;
}

// Takes the agent off its mesh but keeps its destination, marked for planning once it is placed
// again. An agent that is already off the mesh can be passed too.
void NavigationWorld::DetachAgent(AgentRecord& r) {
    if (r.crowdIndex >= 0) {
        if (MeshRecord* m = FindMesh(r.mesh); m != nullptr && m->instance != nullptr)
            m->instance->Crowd().removeAgent(r.crowdIndex);
    }
    r.crowdIndex = -1;
    r.mesh = {};
    r.hasPath = false;
    r.arrived = false;
    if (r.hasDestination)
        r.pending = true;
}

// Needs an agent that is in a crowd. The old result is cleared first, so an early return leaves an
// invalid path at infinite distance. `pending` is cleared as well, so a failed plan is not retried
// until something marks it again.
void NavigationWorld::PlanPath(AgentRecord& r) {
    r.pending = false;
    r.hasPath = false;
    r.arrived = false;
    r.status = NavMeshPathStatus::PathInvalid;
    r.remaining = std::numeric_limits<float>::infinity();
    MeshRecord& m = *FindMesh(r.mesh);
    NavMeshInstance& inst = *m.instance;
    dtCrowd& crowd = inst.Crowd();
    dtCrowdAgent* ca = crowd.getEditableAgent(r.crowdIndex);
    crowd.resetMoveTarget(r.crowdIndex);

    const dtQueryFilter& filter = *crowd.getFilter(ca->params.queryFilterType);
    // The vertical reach follows the agent: a height of 2 m allows 4 m, beside 5 m horizontally.
    const Vector3 reach(DestinationReach, inst.Settings().height * 2.0f, DestinationReach);
    Vector3 end;
    dtPolyRef endRef = inst.Nearest(r.agent->destination(), reach, filter, end);
    // Planning starts from the polygon the crowd has the agent on, which the corridor already
    // knows.
    dtPolyRef startRef = ca->corridor.getFirstPoly();
    if (endRef == 0 || startRef == 0)
        return;
    std::vector<dtPolyRef> polys(NavMeshInstance::MaxPathPolys);
    int count = 0;
    dtStatus status = inst.Query().findPath(startRef, endRef, ca->npos, Ptr(end), &filter, polys.data(), &count,
                                            NavMeshInstance::MaxPathPolys);
    if (dtStatusFailed(status) || count == 0)
        return;
    Vector3 target = end;
    // A search that cannot reach the goal ends on another polygon. So does a path cut off at
    // MaxPathPolys, which therefore counts as partial too.
    const bool partial = polys[count - 1] != endRef;
    if (partial) {
        float closest[3];
        // The walk then ends at the point of the last polygon nearest the goal, which keeps the
        // target inside the corridor.
        if (dtStatusSucceed(inst.Query().closestPointOnPoly(polys[count - 1], Ptr(end), closest, nullptr)))
            target = ToVector(closest);
    }
    // The crowd takes the whole path now rather than planning it over later frames, so that a path is never
    // pending longer than one step.
    ca->corridor.setCorridor(Ptr(target), polys.data(), count);
    // Leaves the fields as a completed crowd request would: target valid, nothing queued and no
    // replanning due.
    ca->targetRef = polys[count - 1];
    dtVcopy(ca->targetPos, Ptr(target));
    ca->targetPathqRef = DT_PATHQ_INVALID;
    ca->targetReplan = false;
    ca->targetReplanTime = 0;
    ca->partial = partial;
    ca->targetState = DT_CROWDAGENT_TARGET_VALID;
    r.hasPath = true;
    r.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    r.remaining = RemainingOnCorridor(r);
    // A goal that is already close enough is finished here, before the crowd can set the agent
    // moving.
    if (r.remaining <= std::max(r.agent->stoppingDistance, ArrivalEpsilon)) {
        r.arrived = true;
        if (r.remaining <= ArrivalEpsilon)
            r.remaining = 0.0f;
        crowd.resetMoveTarget(r.crowdIndex);
    }
}

// Measures along the corners, so a detour counts in full: legs of 3 m and 4 m round a right angle
// give 7, not the direct 5.
float NavigationWorld::RemainingOnCorridor(const AgentRecord& r) const {
    const MeshRecord& m = *FindMesh(r.mesh);
    const dtCrowdAgent* ca = m.instance->Crowd().getAgent(r.crowdIndex);
    std::vector<Vector3> corners;
    m.instance->StraightPath(ToVector(ca->npos), ToVector(ca->corridor.getTarget()), ca->corridor.getPath(),
                             ca->corridor.getPathCount(), corners);
    float total = 0.0f;
    // Starting at the agent adds nothing when the first corner is that same point.
    Vector3 from = ToVector(ca->npos);
    for (const Vector3& c : corners) {
        total += Vector3::Distance(from, c);
        from = c;
    }
    return total;
}

void NavigationWorld::WriteBack(AgentRecord& r, float deltaTime) {
    NavMeshAgent& agent = *r.agent;
    const MeshRecord& m = *FindMesh(r.mesh);
    const dtCrowdAgent* ca = m.instance->Crowd().getAgent(r.crowdIndex);
    Engine::Transform& t = agent.transform();
    t.SetPosition(ToVector(ca->npos));
    // Vertical speed is left out so that walking up a slope does not tilt the agent.
    Vector3 flat(ca->vel[0], 0.0f, ca->vel[2]);
    // The squared limit means a speed of 0.01; below it the direction is mostly noise, and at zero
    // there is none to face.
    if (agent.updateRotation && flat.SqrMagnitude() > 1e-4f && deltaTime > 0.0f) {
        Quaternion facing = Quaternion::LookRotation(flat);
        // The turn is capped by the time passed: an angular speed of 120 over 0.02 s allows 2.4.
        t.SetRotation(Quaternion::RotateTowards(t.rotation(), facing, agent.angularSpeed * deltaTime));
    }
    r.lastWritten = t.position();
}

// --- agent operations ----------------------------------------------------------------------------------------

NavigationWorld::AgentStatus NavigationWorld::StatusOf(NavAgentId id) const {
    AgentStatus s;
    const AgentRecord* r = FindAgentRecord(id);
    if (r == nullptr)
        return s;
    s.onMesh = r->crowdIndex >= 0;
    s.pending = r->pending;
    s.hasPath = r->hasPath;
    s.status = r->status;
    // Infinity stands for a distance not yet known or a failed plan, so a caller comparing it with
    // a small limit does not take it for arrival. The stored value may still belong to the
    // previous walk.
    if (r->pending)
        s.remaining = std::numeric_limits<float>::infinity();
    else if (r->hasDestination && !r->hasPath)
        s.remaining = std::numeric_limits<float>::infinity();
    else
        s.remaining = r->remaining;
    return s;
}

// Marks the agent and no more. PlanPath reads the destination from the component, so several
// changes before a step cost one plan, and the old path is followed until then.
bool NavigationWorld::AgentSetDestination(NavAgentId id) {
    AgentRecord* r = FindAgentRecord(id);
    if (r == nullptr)
        return false;
    r->hasDestination = true;
    r->pending = true;
    return true;
}

bool NavigationWorld::AgentMove(NavAgentId id, const Vector3& offset) {
    AgentRecord* r = FindAgentRecord(id);
    if (r == nullptr || r->crowdIndex < 0)
        return false;
    MeshRecord& m = *FindMesh(r->mesh);
    dtCrowd& crowd = m.instance->Crowd();
    dtCrowdAgent* ca = crowd.getEditableAgent(r->crowdIndex);
    const dtQueryFilter& filter = *crowd.getFilter(ca->params.queryFilterType);
    const Vector3 target = ToVector(ca->npos) + offset;
    // The corridor slides its start along the surface towards the target and keeps the rest of the path.
    if (!ca->corridor.movePosition(Ptr(target), &m.instance->Query(), &filter))
        return false;
    // The corridor may stop at an edge, so the position it reached is used and not the requested
    // one.
    dtVcopy(ca->npos, ca->corridor.getPos());
    Engine::Transform& t = r->agent->transform();
    t.SetPosition(ToVector(ca->npos));
    // Recorded as a write of our own; otherwise the next step would see a teleport and plan the
    // path again.
    r->lastWritten = t.position();
    return true;
}

bool NavigationWorld::AgentWarp(NavAgentId id, const Vector3& position) {
    AgentRecord* r = FindAgentRecord(id);
    if (r == nullptr)
        return false;
    const bool hadDestination = r->hasDestination;
    // Hidden during the call so that PlaceAgent does not mark the old goal for planning. A
    // successful warp drops it for good, and a failed one puts it back.
    r->hasDestination = false;
    if (!PlaceAgent(*r, position)) {
        r->hasDestination = hadDestination;
        return false;
    }
    r->pending = false;
    return true;
}

// Searches from the agent's crowd position and changes nothing in its current walk. An agent off
// the mesh gets false and a cleared path.
bool NavigationWorld::AgentCalculatePath(NavAgentId id, const Vector3& target, NavMeshPath& path) const {
    path.ClearCorners();
    const AgentRecord* r = FindAgentRecord(id);
    if (r == nullptr || r->crowdIndex < 0 || !Finite(target))
        return false;
    const MeshRecord& m = *FindMesh(r->mesh);
    const dtCrowdAgent* ca = m.instance->Crowd().getAgent(r->crowdIndex);
    std::vector<dtPolyRef> polys;
    Vector3 reached, startPoint;
    dtPolyRef startRef = 0;
    dtQueryFilter filter = m.instance->Filter(AllAreas);
    NavMeshPathStatus status =
        m.instance->FindPath(ToVector(ca->npos), target, filter, polys, reached, startRef, startPoint);
    if (status == NavMeshPathStatus::PathInvalid)
        return false;
    m.instance->StraightPath(startPoint, reached, polys.data(), static_cast<int>(polys.size()), path.corners);
    path.status = status;
    return !path.corners.empty();
}

void NavigationWorld::AgentStopPath(NavAgentId id) {
    AgentRecord* r = FindAgentRecord(id);
    if (r == nullptr)
        return;
    r->pending = false;
    // The destination must go too, or the next placement would mark it for planning and the walk
    // would resume.
    r->hasDestination = false;
    r->hasPath = false;
    r->arrived = false;
    r->remaining = 0.0f;
    r->status = NavMeshPathStatus::PathInvalid;
    if (r->crowdIndex >= 0)
        FindMesh(r->mesh)->instance->Crowd().resetMoveTarget(r->crowdIndex);
}

Vector3 NavigationWorld::AgentVelocity(NavAgentId id) const {
    const AgentRecord* r = FindAgentRecord(id);
    if (r == nullptr || r->crowdIndex < 0)
        return Vector3::zero;
    return ToVector(FindMesh(r->mesh)->instance->Crowd().getAgent(r->crowdIndex)->vel);
}

// --- static access -------------------------------------------------------------------------------------------

namespace NavMesh {
bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
    NavigationWorld* world = NavigationWorld::Current();
    if (world == nullptr) {
        // Reset even without a runtime, so a reused `hit` does not show an earlier result.
        hit = NavMeshHit{};
        return false;
    }
    return world->SamplePosition(source, hit, maxDistance, areaMask);
}
bool CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path) {
    NavigationWorld* world = NavigationWorld::Current();
    if (world == nullptr) {
        path.ClearCorners();
        return false;
    }
    return world->CalculatePath(source, target, areaMask, path);
}
NavMeshDataHandle AddNavMeshData(std::shared_ptr<const NavMeshData> data) {
    NavigationWorld* world = NavigationWorld::Current();
    // Without a current runtime the data is not registered, and the returned handle is invalid.
    return world != nullptr ? world->AddData(std::move(data)) : NavMeshDataHandle{};
}
bool RemoveNavMeshData(NavMeshDataHandle handle) {
    NavigationWorld* world = NavigationWorld::Current();
    return world != nullptr && world->RemoveData(handle);
}
}  // namespace NavMesh

}  // namespace Korvel::Platform::Navigation
