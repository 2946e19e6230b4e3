/*
 * Turns stored tile layers into a live Detour mesh, with a query and a crowd over it and a tile
 * cache that can rebuild it. The layers go into the cache first, the mesh tiles are built from the
 * cache, and the query and crowd come last because they work on that mesh. Point sampling and path
 * finding share one nearest-polygon lookup, filtered by flags written to the polygons when their
 * tile is built. Obstacles are queued on the cache and reach the mesh when the queue is worked
 * off, which rebuilds the tiles they touch.
 */
#include "platform/navigation/detail/NavMeshInstance.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace Korvel::Platform::Navigation::Detail {

namespace {
// Smallest number of bits that can index `count` items: 1 gives 0, 5 gives 3 (1, 2 and 4 are too
// small, 8 is enough).
int BitsFor(int count) {
    int bits = 0;
    while ((1 << bits) < count)
        ++bits;
    return bits;
}
// Bounds the loop in ProcessUntilDone; one cache update rebuilds at most one tile, so this also
// limits the tiles per call.
constexpr int MaxObstacleUpdates = 4096;
}  // namespace

// The cache calls this for each tile it builds, including rebuilds after an obstacle changes, so
// the flags that Filter tests survive carving.
void AreaProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
    for (int i = 0; i < params->polyCount; ++i)
        polyFlags[i] = AreaFlags(polyAreas[i]);
}

// `data` must not be null. On failure it returns nullptr with `error` set, and the half-built
// instance goes through the destructor, which frees whatever was allocated so far.
std::unique_ptr<NavMeshInstance> NavMeshInstance::Create(std::shared_ptr<const NavMeshData> data,
                                                         std::string& error) {
    std::unique_ptr<NavMeshInstance> self(new NavMeshInstance());
    self->data = std::move(data);
    const NavMeshData& d = *self->data;
    const VoxelSettings v = ToVoxels(d.settings);
    // Counts layers, not columns, since stacked layers each take a tile of their own. Data without
    // tiles still asks for one.
    const int tileCount = std::max<int>(1, static_cast<int>(d.tiles.size()));

    dtTileCacheParams tcp;
    std::memset(&tcp, 0, sizeof tcp);
    std::memcpy(tcp.orig, Ptr(d.origin), sizeof tcp.orig);
    tcp.cs = v.cs;
    tcp.ch = v.ch;
    tcp.width = TileCells;
    tcp.height = TileCells;
    tcp.walkableHeight = d.settings.height;
    tcp.walkableRadius = d.settings.radius;
    tcp.walkableClimb = d.settings.maxClimb;
    tcp.maxSimplificationError = MaxSimplificationError;
    tcp.maxTiles = tileCount;
    tcp.maxObstacles = MaxObstacles;

    // Poly refs are 32 bits of salt, tile and polygon; Detour wants at least 10 bits of salt.
    const int tileBits = BitsFor(tileCount);
    // Tile and polygon share the 22 bits left beside the salt: 100 tiles take 7 bits and leave 15
    // for polygons, while a single tile takes none and is capped at 16. Above 65536 tiles fewer
    // than 6 remain and the mesh is refused.
    const int polyBits = std::min(16, 22 - tileBits);
    if (polyBits < 6) {
        error = "too many tiles for one mesh";
        return nullptr;
    }
    dtNavMeshParams nmp;
    std::memset(&nmp, 0, sizeof nmp);
    std::memcpy(nmp.orig, Ptr(d.origin), sizeof nmp.orig);
    nmp.tileWidth = d.tileSize;
    nmp.tileHeight = d.tileSize;
    nmp.maxTiles = 1 << tileBits;
    nmp.maxPolys = 1 << polyBits;

    self->cache = dtAllocTileCache();
    self->mesh = dtAllocNavMesh();
    self->query = dtAllocNavMeshQuery();
    self->crowd = dtAllocCrowd();
    if (self->cache == nullptr || self->mesh == nullptr || self->query == nullptr || self->crowd == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    // The cache keeps these three pointers, so the helpers are members of the heap-allocated
    // instance and stay at one address for as long as the cache lives.
    if (dtStatusFailed(self->cache->init(&tcp, &self->allocator, &self->compressor, &self->process))) {
        error = "the tile cache refused its parameters";
        return nullptr;
    }
    if (dtStatusFailed(self->mesh->init(&nmp))) {
        error = "the navigation mesh refused its parameters";
        return nullptr;
    }
    // Layers at the same x and z are built together by one call, so the set keeps each column
    // once, however many layers it has.
    std::set<std::pair<int, int>> columns;
    for (const NavMeshData::Tile& tile : d.tiles) {
        // The cache takes ownership of its tile memory and releases it with dtFree, so it gets a
        // copy and the shared data stays untouched.
        auto* copy = static_cast<unsigned char*>(dtAlloc(tile.bytes.size(), DT_ALLOC_PERM));
        if (copy == nullptr) {
            error = "out of memory";
            return nullptr;
        }
        std::memcpy(copy, tile.bytes.data(), tile.bytes.size());
        dtStatus status =
            self->cache->addTile(copy, static_cast<int>(tile.bytes.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr);
        // A refused tile was not taken over by the cache, so the copy is still ours to free.
        if (dtStatusFailed(status)) {
            dtFree(copy);
            error = "a tile layer was refused";
            return nullptr;
        }
        columns.emplace(tile.z, tile.x);
    }
    for (const auto& [z, x] : columns) {
        if (dtStatusFailed(self->cache->buildNavMeshTilesAt(x, z, self->mesh))) {
            error = "a tile did not build";
            return nullptr;
        }
    }
    if (dtStatusFailed(self->query->init(self->mesh, 4096))) {
        error = "the query refused the mesh";
        return nullptr;
    }
    if (!self->crowd->init(MaxAgents, d.settings.radius * 2.0f, self->mesh)) {
        error = "the crowd refused the mesh";
        return nullptr;
    }
    return self;
}

// The crowd and the query point into the mesh, so they go before it. The dtFree functions accept
// null, which a failed Create depends on.
NavMeshInstance::~NavMeshInstance() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    dtFreeTileCache(cache);
}

// Detour polygon flags are 16 bits wide, so higher mask bits are dropped: -1 becomes 0xffff. A
// mask of 0 lets no polygon through.
dtQueryFilter NavMeshInstance::Filter(int areaMask) const {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    return filter;
}

// Half extents of the snapping box. The horizontal reach is at least 1: radius 0.3 gives 1, radius
// 0.8 gives 1.6.
Vector3 NavMeshInstance::AgentExtents() const {
    const AgentSettings& s = data->settings;
    const float horizontal = std::max(2.0f * s.radius, 1.0f);
    return {horizontal, s.height, horizontal};
}

// Returns 0 when no polygon that passes the filter is in the box. Detour reports that as success
// and leaves `found` at the seeded input point, so callers must test the ref, not `nearest`.
dtPolyRef NavMeshInstance::Nearest(const Vector3& point, const Vector3& halfExtents, const dtQueryFilter& filter,
                                   Vector3& nearest) const {
    dtPolyRef ref = 0;
    float found[3] = {point.x, point.y, point.z};
    if (dtStatusFailed(query->findNearestPoly(Ptr(point), Ptr(halfExtents), &filter, &ref, found)))
        return 0;
    nearest = ToVector(found);
    return ref;
}

NavMeshHit NavMeshInstance::Sample(const Vector3& point, float maxDistance, int areaMask) const {
    NavMeshHit hit;
    dtQueryFilter filter = Filter(areaMask);
    Vector3 nearest;
    dtPolyRef ref = Nearest(point, Vector3(maxDistance, maxDistance, maxDistance), filter, nearest);
    if (ref == 0)
        return hit;
    float distance = Vector3::Distance(point, nearest);
    // The search volume is a box, whose corners lie beyond the radius: with maxDistance 2, a point
    // offset by (1.5, 0, 1.5) is in the box but about 2.12 away, and is rejected.
    if (distance > maxDistance)
        return hit;
    unsigned char area = 0;
    mesh->getPolyArea(ref, &area);
    hit.hit = true;
    hit.position = nearest;
    hit.distance = distance;
    hit.mask = 1 << FromRecastArea(area);
    return hit;
}

// Snaps both ends to the mesh, then searches a polygon corridor between them. `polys` is empty
// exactly when the result is PathInvalid, and `reachedEnd` is written only otherwise.
NavMeshPathStatus NavMeshInstance::FindPath(const Vector3& start, const Vector3& end, const dtQueryFilter& filter,
                                            std::vector<dtPolyRef>& polys, Vector3& reachedEnd,
                                            dtPolyRef& startRef, Vector3& startPoint) const {
    polys.clear();
    Vector3 endPoint;
    startRef = Nearest(start, AgentExtents(), filter, startPoint);
    dtPolyRef endRef = Nearest(end, AgentExtents(), filter, endPoint);
    if (startRef == 0 || endRef == 0)
        return NavMeshPathStatus::PathInvalid;
    polys.resize(MaxPathPolys);
    int count = 0;
    dtStatus status = query->findPath(startRef, endRef, Ptr(startPoint), Ptr(endPoint), &filter, polys.data(),
                                      &count, MaxPathPolys);
    polys.resize(static_cast<size_t>(std::max(0, count)));
    if (dtStatusFailed(status) || count == 0) {
        polys.clear();
        return NavMeshPathStatus::PathInvalid;
    }
    reachedEnd = endPoint;
    // Detour also succeeds when the goal is out of reach or the corridor outgrows MaxPathPolys;
    // the last polygon then differs from the goal's. The end moves to the point of that polygon
    // closest to the goal.
    if (polys.back() != endRef) {
        float closest[3];
        if (dtStatusSucceed(query->closestPointOnPoly(polys.back(), Ptr(endPoint), closest, nullptr)))
            reachedEnd = ToVector(closest);
        return NavMeshPathStatus::PathPartial;
    }
    return NavMeshPathStatus::PathComplete;
}

// Pulls the corridor into corner points. A failed call leaves `n` at 0 and so no corners; a path
// with more than MaxCorners is cut short of its end.
void NavMeshInstance::StraightPath(const Vector3& start, const Vector3& end, const dtPolyRef* polys, int count,
                                   std::vector<Vector3>& corners) const {
    corners.clear();
    if (count <= 0)
        return;
    std::vector<float> points(MaxCorners * 3);
    int n = 0;
    query->findStraightPath(Ptr(start), Ptr(end), polys, count, points.data(), nullptr, nullptr, &n, MaxCorners);
    for (int i = 0; i < n; ++i)
        corners.push_back(ToVector(&points[i * 3]));
}

// Cheap horizontal test that ignores height. A box counts by its half diagonal, which covers every
// yaw: 6 by 8 gives 5. The agent radius is added because AddObstacle grows the shape by it too.
bool NavMeshInstance::Overlaps(const ObstacleShape& shape) const {
    const float r = shape.kind == ObstacleShape::Kind::Cylinder
                        ? shape.size.x
                        : 0.5f * std::sqrt(shape.size.x * shape.size.x + shape.size.z * shape.size.z);
    const float reach = r + data->settings.radius;
    const Vector3 lo = data->bounds.Min(), hi = data->bounds.Max();
    return shape.center.x + reach >= lo.x && shape.center.x - reach <= hi.x && shape.center.z + reach >= lo.z &&
           shape.center.z - reach <= hi.z;
}

// Queues the carving and returns its ref, or 0 on failure; the mesh changes once the queue is
// processed. Shapes grow sideways by the agent radius because the mesh describes where agent
// centres may go.
dtObstacleRef NavMeshInstance::AddObstacle(const ObstacleShape& shape) {
    const AgentSettings& s = data->settings;
    dtObstacleRef ref = 0;
    auto add = [&]() -> dtStatus {
        if (shape.kind == ObstacleShape::Kind::Cylinder) {
            // Carved from its base, reaching a step below so that it meets ground it stands on.
            Vector3 base(shape.center.x, shape.center.y - shape.size.y * 0.5f - s.maxClimb, shape.center.z);
            return cache->addObstacle(Ptr(base), shape.size.x + s.radius, shape.size.y + s.maxClimb, &ref);
        }
        // Half the step goes into the height and the centre drops by the same half, so only the
        // bottom moves: centre 1, height 2 and climb 0.4 span -0.4 to 2, as for the cylinder.
        Vector3 half(shape.size.x * 0.5f + s.radius, shape.size.y * 0.5f + s.maxClimb * 0.5f,
                     shape.size.z * 0.5f + s.radius);
        Vector3 centre(shape.center.x, shape.center.y - s.maxClimb * 0.5f, shape.center.z);
        if (shape.yawDegrees == 0.0f) {
            Vector3 lo = centre - half, hi = centre + half;
            return cache->addBoxObstacle(Ptr(lo), Ptr(hi), &ref);
        }
        return cache->addBoxObstacle(Ptr(centre), Ptr(half), shape.yawDegrees * Engine::Mathf::Deg2Rad, &ref);
    };
    dtStatus status = add();
    if (dtStatusFailed(status) && dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
        // The request queue is full: work it off and try once more.
        ProcessUntilDone();
        status = add();
    }
    return dtStatusSucceed(status) ? ref : 0;
}

// Accepts the 0 of a failed AddObstacle. As with adding, a full queue is worked off before one
// more try.
void NavMeshInstance::RemoveObstacle(dtObstacleRef ref) {
    if (ref == 0)
        return;
    dtStatus status = cache->removeObstacle(ref);
    if (dtStatusFailed(status) && dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
        ProcessUntilDone();
        cache->removeObstacle(ref);
    }
}

// Rebuilt tiles get new polygon refs, so refs into them held from before this call may no longer
// be valid.
bool NavMeshInstance::ApplyObstacles() {
    return ProcessUntilDone();
}

// False means the cap was reached with work left; it stays queued, and a later call carries on
// from there.
bool NavMeshInstance::ProcessUntilDone() {
    for (int i = 0; i < MaxObstacleUpdates; ++i) {
        bool upToDate = false;
        cache->update(0.0f, mesh, &upToDate);
        if (upToDate)
            return true;
    }
    return false;
}

}  // namespace Korvel::Platform::Navigation::Detail
