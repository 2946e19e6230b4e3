#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace Korvel::Platform::Navigation {

using Engine::Matrix4x4;
using Engine::Quaternion;
using Engine::Vector3;

// The walker a mesh is built for. Distances in metres, the slope in degrees, the minimum region in square metres.
struct AgentSettings {
    int agentTypeId = 0;
    float radius = 0.5f;
    float height = 2.0f;
    float maxSlope = 45.0f;
    float maxClimb = 0.4f;
    // Islands of walkable ground smaller than this are dropped (those cut by a tile border are kept).
    float minRegionArea = 2.0f;
    // Horizontal voxel size; 0 means a third of the radius. The vertical voxel is half of it.
    float cellSize = 0.0f;

    float EffectiveCellSize() const { return cellSize > 0.0f ? cellSize : radius / 3.0f; }
};

// Area 0 is walkable ground, area 1 is not walkable (it blocks like solid ground without a floor); areas 2..15
// are walkable ground with their own bit in area masks.
inline constexpr int WalkableArea = 0;
inline constexpr int NotWalkableArea = 1;
inline constexpr int MaxArea = 15;
inline constexpr int AllAreas = -1;

// A solid box: `size` along the local axes of `matrix` (local to world), centred on the local origin.
struct BoxSource {
    Matrix4x4 matrix = Matrix4x4::identity;
    Vector3 size{1, 1, 1};
    int area = WalkableArea;
};

// A triangle mesh in local space: three indices per triangle, front faces clockwise seen from outside (the
// engine's winding); a mirroring matrix turns the winding with it.
struct MeshSource {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    Matrix4x4 matrix = Matrix4x4::identity;
    int area = WalkableArea;
};

struct NavMeshBuildSources {
    std::vector<BoxSource> boxes;
    std::vector<MeshSource> meshes;
};

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center;
    Vector3 size;
    Vector3 Min() const { return center - size * 0.5f; }
    Vector3 Max() const { return center + size * 0.5f; }
};

// Everything a build reads: the result is a pure function of this (same request, bit-identical data).
struct NavMeshBuildRequest {
    AgentSettings settings;
    Bounds bounds;
    NavMeshBuildSources sources;
};

// A build covers at most this many voxel columns along either horizontal axis, and MaxBuildColumns in all.
inline constexpr int MaxBuildCellsPerAxis = 4096;
inline constexpr int64_t MaxBuildColumns = int64_t{2048} * 2048;

enum class NavMeshBuildStatus { Succeeded, Failed };

// The product of a build: tile layers ready for carving, and what they were built with. Immutable
// once made and shareable between runtimes. A failed build is empty and says why.
class NavMeshData {
public:
    struct Tile {
        int x = 0;
        int z = 0;
        int layer = 0;
        std::vector<unsigned char> bytes;
        friend bool operator==(const Tile&, const Tile&) = default;
    };

    NavMeshBuildStatus status = NavMeshBuildStatus::Succeeded;
    std::string error;
    AgentSettings settings;
    Bounds bounds;
    // Grid of the tile cache: world origin of tile (0, 0) and the tile edge in metres.
    Vector3 origin;
    float tileSize = 0.0f;
    int tilesX = 0;
    int tilesZ = 0;
    std::vector<Tile> tiles;

    bool Succeeded() const { return status == NavMeshBuildStatus::Succeeded; }
    bool Empty() const { return tiles.empty(); }
    // Byte equality of the tiles and the grid: what "the same mesh" means for determinism.
    bool SameMesh(const NavMeshData& other) const;
};

// The nearest point on a mesh. `hit` is false when nothing lay within reach.
struct NavMeshHit {
    bool hit = false;
    Vector3 position;
    float distance = std::numeric_limits<float>::infinity();
    // 1 << area of the polygon found (0 without a hit).
    int mask = 0;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// Corners of a walk from its start to its end (or, for a partial path, to the reachable point nearest the end).
class NavMeshPath {
public:
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners;

    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    // Sum of the legs between corners.
    float Length() const;
};

// A registered mesh. Stale handles (removed, or from before a slot was reused) name nothing.
struct NavMeshDataHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: nothing
    bool valid() const { return generation != 0; }
    friend bool operator==(const NavMeshDataHandle&, const NavMeshDataHandle&) = default;
};

// A steered agent; wraps DetourCrowd's reused indices with a generation of our own.
struct NavAgentId {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    friend bool operator==(const NavAgentId&, const NavAgentId&) = default;
};

struct NavObstacleId {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    friend bool operator==(const NavObstacleId&, const NavObstacleId&) = default;
};

// A carving shape in world space. Boxes turn about the vertical axis only (DetourTileCache carves upright boxes).
struct ObstacleShape {
    enum class Kind { Box, Cylinder };
    Kind kind = Kind::Box;
    Vector3 center;
    // Box: full size. Cylinder: x is the radius, y the height.
    Vector3 size{1, 1, 1};
    float yawDegrees = 0.0f;
    friend bool operator==(const ObstacleShape& a, const ObstacleShape& b) {
        return a.kind == b.kind && Engine::ExactlyEqual(a.center, b.center) && Engine::ExactlyEqual(a.size, b.size) &&
               a.yawDegrees == b.yawDegrees;
    }
};

}  // namespace Korvel::Platform::Navigation
