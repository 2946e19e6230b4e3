#pragma once

// One registered mesh at run time: the tile cache holding the data's layers, the Detour mesh it builds (and
// rebuilds where obstacles carve), a query object and the crowd that steers the agents on this mesh. Internal
// to platform/navigation; main thread only.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/navigation/NavMeshTypes.h"
#include "platform/navigation/detail/TileFormat.h"

namespace Korvel::Platform::Navigation::Detail {

inline const float* Ptr(const Vector3& v) {
    return &v.x;
}
inline Vector3 ToVector(const float* f) {
    return {f[0], f[1], f[2]};
}

struct AreaProcess final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
};

class NavMeshInstance {
public:
    static constexpr int MaxAgents = 128;
    static constexpr int MaxObstacles = 512;
    static constexpr int MaxPathPolys = 1024;
    static constexpr int MaxCorners = 256;

    // nullptr (with the reason) when Detour refuses the data.
    static std::unique_ptr<NavMeshInstance> Create(std::shared_ptr<const NavMeshData> data, std::string& error);
    ~NavMeshInstance();
    NavMeshInstance(const NavMeshInstance&) = delete;
    NavMeshInstance& operator=(const NavMeshInstance&) = delete;

    const NavMeshData& Data() const { return *data; }
    const AgentSettings& Settings() const { return data->settings; }
    dtNavMeshQuery& Query() const { return *query; }
    dtCrowd& Crowd() const { return *crowd; }
    dtQueryFilter Filter(int areaMask) const;
    // How far from a point the mesh is searched for the polygon under an agent or a path's end.
    Vector3 AgentExtents() const;

    // The nearest point within `maxDistance` (a sphere), areas restricted by the mask.
    NavMeshHit Sample(const Vector3& point, float maxDistance, int areaMask) const;
    // The polygon nearest a point within the half extents, or 0.
    dtPolyRef Nearest(const Vector3& point, const Vector3& halfExtents, const dtQueryFilter& filter,
                      Vector3& nearest) const;
    // Polygons and corners from start to end. Complete when the end polygon is reached, partial when the walk
    // ends at the reachable point nearest the end, invalid when either end is off this mesh.
    NavMeshPathStatus FindPath(const Vector3& start, const Vector3& end, const dtQueryFilter& filter,
                               std::vector<dtPolyRef>& polys, Vector3& reachedEnd, dtPolyRef& startRef,
                               Vector3& startPoint) const;
    void StraightPath(const Vector3& start, const Vector3& end, const dtPolyRef* polys, int count,
                      std::vector<Vector3>& corners) const;

    // True when the obstacle's box meets this mesh's bounds.
    bool Overlaps(const ObstacleShape& shape) const;
    // Queues a carve, grown by the agent radius (the mesh was shrunk by it). 0 when the cache is full.
    dtObstacleRef AddObstacle(const ObstacleShape& shape);
    void RemoveObstacle(dtObstacleRef ref);
    // Rebuilds every tile touched by queued obstacle changes; false when capped before the end.
    bool ApplyObstacles();

private:
    NavMeshInstance() = default;
    bool ProcessUntilDone();

    std::shared_ptr<const NavMeshData> data;
    dtNavMesh* mesh = nullptr;
    dtTileCache* cache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtTileCacheAlloc allocator;
    PassThroughCompressor compressor;
    AreaProcess process;
};

}  // namespace Korvel::Platform::Navigation::Detail
