/*
 * Turns box and mesh sources into the tile layers of a navigation mesh. A request is validated
 * first; then its sources become one shared list of world-space triangles plus solid boxes, which
 * stays unchanged while several threads build tiles from it. Each tile is voxelised with Recast,
 * filtered, eroded by the agent radius, split into layers and stored as Detour tile cache bytes.
 * The tiles are gathered in grid order after all threads have ended, and one failed tile fails the
 * whole build.
 */
#include "platform/navigation/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <thread>

#include "platform/navigation/detail/TileFormat.h"

namespace Korvel::Platform::Navigation {

namespace {

using Detail::TileCells;
using Detail::VoxelSettings;

// Upper limit on the threads that build tiles, the calling thread included, so at most three
// helpers are started.
constexpr int BuildThreads = 4;

bool Finite(float f) {
    return std::isfinite(f);
}
bool Finite(const Vector3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool Finite(const Matrix4x4& m) {
    return std::all_of(std::begin(m.m), std::end(m.m), [](float f) { return std::isfinite(f); });
}
bool ValidArea(int area) {
    return area >= 0 && area <= MaxArea;
}

// World-space triangles of every source, with a Recast area per triangle (0 where too steep or not walkable).
struct TriangleSoup {
    // Three floats per vertex here and three vertex indices per triangle in tris. Triangle t owns
    // tris[t * 3] onwards, areas[t] and boxes[t * 4] onwards, so these three arrays must grow
    // together, as AddTriangle makes them do.
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    // Horizontal extent of each triangle, to pick the ones a tile needs.
    std::vector<float> boxes;  // minx, minz, maxx, maxz per triangle

    // Box sources again as solids. Recast rasterises surfaces only, so a box taller than an agent would leave the
    // ground inside it walkable, a room under its lid; filling its columns closes that room.
    struct Solid {
        // The box's local coordinates of the world point (x, y, z) are origin + x * alongX + y * up + z * alongZ.
        Vector3 origin, alongX, up, alongZ;
        // Half the box's size along its own axes, in local units, whereas the extents below are in
        // world space.
        Vector3 half;
        float minX, minZ, maxX, maxZ;
    };
    std::vector<Solid> solids;

    int AddVertex(const Vector3& v) {
        verts.push_back(v.x);
        verts.push_back(v.y);
        verts.push_back(v.z);
        return static_cast<int>(verts.size() / 3) - 1;
    }
    Vector3 Vertex(int i) const { return {verts[i * 3], verts[i * 3 + 1], verts[i * 3 + 2]}; }

    // The order of a, b and c decides which way the normal points, so a floor wound the wrong way
    // counts as a ceiling and gets area 0. With a steepest slope of 45 degrees the cosine is about
    // 0.707: a face tilted by 60 degrees has a normal y of 0.5 and is not walkable. Such triangles
    // are still stored, because they block. A triangle without surface has length 0 and skips the
    // division.
    void AddTriangle(int a, int b, int c, unsigned char sourceArea, float walkableCos) {
        Vector3 va = Vertex(a), vb = Vertex(b), vc = Vertex(c);
        Vector3 n = Vector3::Cross(vb - va, vc - va);
        float len = n.Magnitude();
        // Recast's walkability test: the unit normal's y above the cosine of the steepest walkable slope.
        unsigned char area = len > 0.0f && n.y / len > walkableCos ? sourceArea : 0;
        tris.insert(tris.end(), {a, b, c});
        areas.push_back(area);
        boxes.insert(boxes.end(), {std::min({va.x, vb.x, vc.x}), std::min({va.z, vb.z, vc.z}),
                                   std::max({va.x, vb.x, vc.x}), std::max({va.z, vb.z, vc.z})});
    }
};

void AddBox(TriangleSoup& soup, const BoxSource& box, float walkableCos) {
    // Negative sizes are taken as positive, which keeps the half extents valid as limits in
    // VerticalRun.
    const Vector3 h = Vector3(std::fabs(box.size.x), std::fabs(box.size.y), std::fabs(box.size.z)) * 0.5f;
    int base = static_cast<int>(soup.verts.size() / 3);
    // The three bits of i choose the side on x, y and z: corner 5 is binary 101, so it lies at +x,
    // -y, +z. The face table below relies on this numbering.
    for (int i = 0; i < 8; ++i) {
        Vector3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        soup.AddVertex(box.matrix.MultiplyPoint3x4(local));
    }
    const Vector3 centre = box.matrix.MultiplyPoint3x4(Vector3::zero);
    // A matrix that flattens the box has no usable inverse. Such a box adds only its faces and no
    // solid.
    if (std::fabs(box.matrix.Determinant()) > 1e-12f) {
        const Matrix4x4 toLocal = box.matrix.Inverse();
        // The inverse is affine, so the images of the zero point and the three unit vectors
        // describe it fully. Subtracting the origin removes the translation from the three
        // directions.
        const Vector3 origin = toLocal.MultiplyPoint3x4(Vector3::zero);
        TriangleSoup::Solid solid{origin,
                                  toLocal.MultiplyPoint3x4(Vector3(1, 0, 0)) - origin,
                                  toLocal.MultiplyPoint3x4(Vector3(0, 1, 0)) - origin,
                                  toLocal.MultiplyPoint3x4(Vector3(0, 0, 1)) - origin,
                                  h,
                                  soup.Vertex(base).x,
                                  soup.Vertex(base).z,
                                  soup.Vertex(base).x,
                                  soup.Vertex(base).z};
        // A rotated box can have its extremes at any corner, so all eight take part; corner 0
        // supplied the starting values.
        for (int i = 1; i < 8; ++i) {
            const Vector3 corner = soup.Vertex(base + i);
            solid.minX = std::min(solid.minX, corner.x);
            solid.minZ = std::min(solid.minZ, corner.z);
            solid.maxX = std::max(solid.maxX, corner.x);
            solid.maxZ = std::max(solid.maxZ, corner.z);
        }
        soup.solids.push_back(solid);
    }
    // Each face as a quad of corner bits; the winding is fixed per face so that its normal points away from the
    // centre whatever the matrix does (mirroring included).
    static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    const unsigned char area = Detail::ToRecastArea(box.area);
    for (const auto& f : faces) {
        int q[4] = {base + f[0], base + f[1], base + f[2], base + f[3]};
        Vector3 a = soup.Vertex(q[0]), b = soup.Vertex(q[1]), c = soup.Vertex(q[2]), d = soup.Vertex(q[3]);
        Vector3 faceCentre = (a + b + c + d) * 0.25f;
        Vector3 n = Vector3::Cross(b - a, c - a);
        // Swapping the second and fourth corner reverses the quad. For the top face 2, 3, 7, 6 of
        // an untransformed box the cross product points down while the face lies above the centre,
        // so the order becomes 2, 6, 7, 3 and the normal points up.
        if (Vector3::Dot(n, faceCentre - centre) < 0.0f)
            std::swap(q[1], q[3]);
        soup.AddTriangle(q[0], q[1], q[2], area, walkableCos);
        soup.AddTriangle(q[0], q[2], q[3], area, walkableCos);
    }
}

// Indices are local to each mesh, so base shifts them past the vertices already in the soup.
// Unlike boxes, meshes add surfaces only and no solid.
void AddMesh(TriangleSoup& soup, const MeshSource& mesh, float walkableCos) {
    int base = static_cast<int>(soup.verts.size() / 3);
    for (const Vector3& v : mesh.vertices)
        soup.AddVertex(mesh.matrix.MultiplyPoint3x4(v));
    // A mirroring matrix turns every triangle over. Exchanging two corners turns it back,
    // otherwise floors would be taken for ceilings.
    const bool mirrored = mesh.matrix.Determinant() < 0.0f;
    const unsigned char area = Detail::ToRecastArea(mesh.area);
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        int a = base + mesh.indices[i], b = base + mesh.indices[i + 1], c = base + mesh.indices[i + 2];
        if (mirrored)
            std::swap(b, c);
        soup.AddTriangle(a, b, c, area, walkableCos);
    }
}

// Where the vertical line through (x, z) runs inside a solid box: false when it misses.
bool VerticalRun(const TriangleSoup::Solid& solid, float x, float z, float& low, float& high) {
    // Along the vertical line each local coordinate is o + y * d, so each axis limits y to an
    // interval and the run is the overlap of the three. For an unrotated box 2 high and centred at
    // y = 3, the y axis has o = -3, d = 1 and h = 1, which gives 2 to 4.
    const Vector3 origin = solid.origin + solid.alongX * x + solid.alongZ * z;
    const Vector3& up = solid.up;
    low = -std::numeric_limits<float>::infinity();
    high = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis], d = up[axis], h = solid.half[axis];
        // The line runs parallel to this pair of faces: it is either between them at every height
        // or at none, and dividing by d would be meaningless.
        if (std::fabs(d) < 1e-9f) {
            if (o < -h || o > h)
                return false;
            continue;
        }
        float t0 = (-h - o) / d, t1 = (h - o) / d;
        // A negative d, as in a box turned upside down, yields the two limits in reverse order.
        if (t0 > t1)
            std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
    }
    // The intervals have no height in common when low ends up above high, which means that the
    // line passes beside the box.
    return low <= high;
}

// Fills the columns of the heightfield whose centres lie inside a solid box with one unwalkable span from its
// bottom to its top; Recast merges it with the spans of the box's faces, keeping the top's walkable flag.
bool FillSolid(rcContext& context, rcHeightfield& hf, const TriangleSoup::Solid& solid, int mergeThreshold) {
    const float heightVoxels = (hf.bmax[1] - hf.bmin[1]) / hf.ch;
    // The box's extent is turned into cell indices and cut to the heightfield, so a box larger
    // than the tile visits only the tile's own columns. For a box wholly to one side the first
    // index exceeds the last and the loop does not run.
    const int x0 = std::max(0, static_cast<int>(std::floor((solid.minX - hf.bmin[0]) / hf.cs)));
    const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((solid.maxX - hf.bmin[0]) / hf.cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((solid.minZ - hf.bmin[2]) / hf.cs)));
    const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((solid.maxZ - hf.bmin[2]) / hf.cs)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            float low, high;
            if (!VerticalRun(solid, hf.bmin[0] + (x + 0.5f) * hf.cs, hf.bmin[2] + (z + 0.5f) * hf.cs, low, high))
                continue;
            const float bottom = (low - hf.bmin[1]) / hf.ch, top = (high - hf.bmin[1]) / hf.ch;
            // Runs wholly below or above the heightfield are left out; clamping them would create
            // a false span at its floor or ceiling.
            if (top < 0.0f || bottom > heightVoxels)
                continue;
            // Rounded outwards and at least one voxel thick: a run from 2.3 to 2.6 becomes 2 to 3,
            // and one lying exactly at 4 becomes 4 to 5.
            const int smin = std::clamp(static_cast<int>(std::floor(bottom)), 0, RC_SPAN_MAX_HEIGHT);
            const int smax = std::clamp(static_cast<int>(std::ceil(std::min(top, heightVoxels))), smin + 1,
                                        RC_SPAN_MAX_HEIGHT);
            if (!rcAddSpan(&context, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                           RC_NULL_AREA, mergeThreshold))
                return false;
        }
    }
    return true;
}

// Owns the Recast objects of one tile, so that every early return in BuildTile frees them. A
// member freed sooner must be set to null, or the destructor would free it again.
struct RecastScratch {
    rcContext context{false};
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcHeightfieldLayerSet* layers = nullptr;
    ~RecastScratch() { Release(); }
    void Release() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeHeightfieldLayerSet(layers);
        solid = nullptr;
        compact = nullptr;
        layers = nullptr;
    }
};

// Rasterises the triangles near one tile (with its border) and appends the tile's layers. False on a Recast
// failure (out of memory), with the reason.
bool BuildTile(const TriangleSoup& soup, const VoxelSettings& v, const Vector3& bmin,
               float bmaxY, int tx, int tz, std::vector<NavMeshData::Tile>& out, std::string& error) {
    std::vector<int> picked;
    RecastScratch s;
    const float tileWorld = TileCells * v.cs;
    const float border = v.borderSize * v.cs;
    // The tile is widened by the border on all four sides, so that erosion and filtering near its
    // edge see the neighbouring ground. With a cell size of 0.2 and a border of 4 cells that is
    // 0.8 on each side. The height range is not widened.
    float tmin[3] = {bmin.x + tx * tileWorld - border, bmin.y, bmin.z + tz * tileWorld - border};
    float tmax[3] = {bmin.x + (tx + 1) * tileWorld + border, bmaxY, bmin.z + (tz + 1) * tileWorld + border};
    const int size = TileCells + v.borderSize * 2;

    std::vector<unsigned char> areas;
    for (size_t t = 0; t < soup.areas.size(); ++t) {
        const float* box = &soup.boxes[t * 4];
        // Compares bounding rectangles only, so a triangle may be picked without crossing the
        // tile; Recast clips it later. Touching edges count as overlap.
        if (box[0] > tmax[0] || box[2] < tmin[0] || box[1] > tmax[2] || box[3] < tmin[2])
            continue;
        picked.insert(picked.end(), {soup.tris[t * 3], soup.tris[t * 3 + 1], soup.tris[t * 3 + 2]});
        areas.push_back(soup.areas[t]);
    }
    // No geometry near the tile is a valid result: it adds no layers and reports no error.
    if (areas.empty())
        return true;

    s.solid = rcAllocHeightfield();
    if (s.solid == nullptr || !rcCreateHeightfield(&s.context, *s.solid, size, size, tmin, tmax, v.cs, v.ch)) {
        error = "out of memory for a heightfield";
        return false;
    }
    // The full vertex array is passed with only the picked indices, which avoids copying and
    // renumbering vertices for each tile.
    if (!rcRasterizeTriangles(&s.context, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), picked.data(),
                              areas.data(), static_cast<int>(areas.size()), *s.solid, v.walkableClimb)) {
        error = "rasterising failed";
        return false;
    }
    // Solids are filled before the filters run, since those judge headroom and ledges from the
    // spans present at that time.
    for (const TriangleSoup::Solid& solid : soup.solids) {
        if (solid.minX > tmax[0] || solid.maxX < tmin[0] || solid.minZ > tmax[2] || solid.maxZ < tmin[2])
            continue;
        if (!FillSolid(s.context, *s.solid, solid, v.walkableClimb)) {
            error = "out of memory for a solid's spans";
            return false;
        }
    }
    // The order matters: the first filter makes low obstacles within climbing height walkable, and
    // the next two can then still clear them at ledges or where headroom is lacking.
    rcFilterLowHangingWalkableObstacles(&s.context, v.walkableClimb, *s.solid);
    rcFilterLedgeSpans(&s.context, v.walkableHeight, v.walkableClimb, *s.solid);
    rcFilterWalkableLowHeightSpans(&s.context, v.walkableHeight, *s.solid);

    s.compact = rcAllocCompactHeightfield();
    if (s.compact == nullptr ||
        !rcBuildCompactHeightfield(&s.context, v.walkableHeight, v.walkableClimb, *s.solid, *s.compact)) {
        error = "out of memory for a compact heightfield";
        return false;
    }
    // The compact heightfield replaces this one, so its memory is returned before the remaining
    // steps, while other threads may be building tiles too.
    rcFreeHeightField(s.solid);
    s.solid = nullptr;
    // Pulls the walkable area back from walls and edges by the agent's radius, so that the agent's
    // centre can be treated as a point on what remains.
    if (!rcErodeWalkableArea(&s.context, v.walkableRadius, *s.compact)) {
        error = "eroding the walkable area failed";
        return false;
    }
    if (v.minRegionCells > 0) {
        // The tile cache builds regions without a size filter, so small islands are cleared here. Recast keeps
        // islands that reach the tile border: a neighbouring tile may hold the rest of them.
        if (!rcBuildRegionsMonotone(&s.context, *s.compact, v.borderSize, v.minRegionCells, 0)) {
            error = "building regions failed";
            return false;
        }
        // Region 0 marks spans that belong to no kept region. The layers are built from the areas,
        // not from the regions, so the result of the size filter has to be written there.
        for (int i = 0; i < s.compact->spanCount; ++i)
            if (s.compact->spans[i].reg == 0)
                s.compact->areas[i] = RC_NULL_AREA;
    }
    s.layers = rcAllocHeightfieldLayerSet();
    if (s.layers == nullptr ||
        !rcBuildHeightfieldLayers(&s.context, *s.compact, v.borderSize, v.walkableHeight, *s.layers)) {
        error = "building layers failed";
        return false;
    }

    Detail::PassThroughCompressor compressor;
    // Floors lying above one another in the same tile come out as separate layers, told apart by
    // their index.
    for (int i = 0; i < s.layers->nlayers; ++i) {
        const rcHeightfieldLayer& layer = s.layers->layers[i];
        dtTileCacheLayerHeader header;
        // Zeroed whole: the header is copied into the tile with its padding, and the bytes must repeat.
        std::memset(&header, 0, sizeof header);
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        // The tile grid's second axis is called y in Detour but runs along world z; miny and maxy
        // below are cells along z as well.
        header.ty = tz;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof header.bmin);
        std::memcpy(header.bmax, layer.bmax, sizeof header.bmax);
        // The header holds these cell counts in single bytes, which limits TileCells to 255.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        dtStatus status =
            dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize);
        if (dtStatusFailed(status)) {
            error = "storing a tile layer failed";
            return false;
        }
        NavMeshData::Tile tile;
        tile.x = tx;
        tile.z = tz;
        tile.layer = i;
        // The buffer comes from Detour's allocator, so it is copied into the tile and returned
        // through dtFree.
        tile.bytes.assign(data, data + dataSize);
        dtFree(data);
        out.push_back(std::move(tile));
    }
    return true;
}

// Index 2 of the boxes gives, for example, "box source 2 has a non-finite size".
std::string Describe(const char* what, size_t index, const char* problem) {
    std::ostringstream s;
    s << what << " " << index << " " << problem;
    return s.str();
}

}  // namespace

// Compares exactly, down to the stored tile bytes and their order. Settings, bounds and the error
// text do not take part.
bool NavMeshData::SameMesh(const NavMeshData& other) const {
    return status == other.status && ExactlyEqual(origin, other.origin) && tileSize == other.tileSize &&
           tilesX == other.tilesX && tilesZ == other.tilesZ && tiles == other.tiles;
}

// Sums the straight pieces between neighbouring corners; a path with no corner or a single one has
// length 0.
float NavMeshPath::Length() const {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i)
        total += Vector3::Distance(corners[i - 1], corners[i]);
    return total;
}

// Returns the first problem found, or an empty string for a usable request. The settings are
// tested before the effective cell size is used as a divisor, and the sources come last.
// BuildNavMeshData relies on these checks, since the steps after them do not repeat them.
std::string ValidateBuildRequest(const NavMeshBuildRequest& request) {
    const AgentSettings& s = request.settings;
    if (!Finite(s.radius) || s.radius <= 0 || !Finite(s.height) || s.height <= 0 || !Finite(s.maxSlope) ||
        s.maxSlope < 0 || s.maxSlope >= 90 || !Finite(s.maxClimb) || s.maxClimb < 0 || !Finite(s.minRegionArea) ||
        s.minRegionArea < 0 || !Finite(s.cellSize) || s.cellSize < 0)
        return "agent settings out of range (radius and height > 0, slope in [0, 90), climb, region, cell >= 0)";
    const float cs = s.EffectiveCellSize();
    const Bounds& b = request.bounds;
    if (!Finite(b.center) || !Finite(b.size) || b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0)
        return "bounds must be finite with a positive size";
    // Counted in double so that huge bounds are refused here instead of overflowing an int later.
    // A side of 100.1 with cells of 0.25 needs 401 cells. Both sides can be within the cap per
    // axis and still exceed the cap on their product.
    const double cellsX = std::ceil(double(b.size.x) / cs), cellsZ = std::ceil(double(b.size.z) / cs);
    if (cellsX > MaxBuildCellsPerAxis || cellsZ > MaxBuildCellsPerAxis || cellsX * cellsZ > double(MaxBuildColumns)) {
        std::ostringstream m;
        m << "bounds of " << cellsX << " x " << cellsZ << " cells exceed the cap of " << MaxBuildCellsPerAxis
          << " per axis and " << MaxBuildColumns << " in all";
        return m.str();
    }
    for (size_t i = 0; i < request.sources.boxes.size(); ++i) {
        const BoxSource& box = request.sources.boxes[i];
        if (!Finite(box.matrix))
            return Describe("box source", i, "has a non-finite matrix");
        if (!Finite(box.size))
            return Describe("box source", i, "has a non-finite size");
        if (!ValidArea(box.area))
            return Describe("box source", i, "has an unknown area");
    }
    for (size_t i = 0; i < request.sources.meshes.size(); ++i) {
        const MeshSource& mesh = request.sources.meshes[i];
        if (!Finite(mesh.matrix))
            return Describe("mesh source", i, "has a non-finite matrix");
        if (!ValidArea(mesh.area))
            return Describe("mesh source", i, "has an unknown area");
        if (mesh.indices.size() % 3 != 0)
            return Describe("mesh source", i, "has an index count that is not a multiple of three");
        for (const Vector3& v : mesh.vertices)
            if (!Finite(v))
                return Describe("mesh source", i, "has a non-finite vertex");
        // AddMesh and Vertex index without a range check, so an index outside the mesh would pick
        // another source's vertex or read past the array.
        for (int index : mesh.indices)
            if (index < 0 || static_cast<size_t>(index) >= mesh.vertices.size())
                return Describe("mesh source", i, "has an index outside its vertices");
    }
    return "";
}

// Never returns null: a failure is told by the status and error of the returned object, which
// carries the request's settings and bounds in either case.
std::shared_ptr<NavMeshData> BuildNavMeshData(const NavMeshBuildRequest& request) {
    auto out = std::make_shared<NavMeshData>();
    out->settings = request.settings;
    out->bounds = request.bounds;
    if (std::string problem = ValidateBuildRequest(request); !problem.empty()) {
        out->status = NavMeshBuildStatus::Failed;
        out->error = problem;
        return out;
    }
    const VoxelSettings v = Detail::ToVoxels(request.settings);
    const Vector3 bmin = request.bounds.Min();
    const Vector3 bmax = request.bounds.Max();
    const int cellsX = static_cast<int>(std::ceil((bmax.x - bmin.x) / v.cs));
    const int cellsZ = static_cast<int>(std::ceil((bmax.z - bmin.z) / v.cs));
    out->origin = bmin;
    out->tileSize = TileCells * v.cs;
    // Integer division rounded up: TileCells cells need one tile, and one cell more needs two. The
    // last tile may therefore reach past the requested bounds.
    out->tilesX = (cellsX + TileCells - 1) / TileCells;
    out->tilesZ = (cellsZ + TileCells - 1) / TileCells;

    TriangleSoup soup;
    const float walkableCos = std::cos(request.settings.maxSlope * Engine::Mathf::Deg2Rad);
    for (const BoxSource& box : request.sources.boxes)
        AddBox(soup, box, walkableCos);
    for (const MeshSource& mesh : request.sources.meshes)
        AddMesh(soup, mesh, walkableCos);

    // Tiles are independent: they are spread over a few threads and gathered in grid order, so the result is the
    // same whichever thread built which tile.
    const int count = out->tilesX * out->tilesZ;
    // One slot per tile, all created before the threads start. Each thread writes only the slots
    // of the tiles it took, so no lock is needed.
    std::vector<std::vector<NavMeshData::Tile>> built(static_cast<size_t>(count));
    std::vector<std::string> errors(static_cast<size_t>(count));
    std::atomic<int> next{0};
    auto work = [&] {
        // The atomic increment gives each index to exactly one thread, and a thread that finishes
        // early simply takes the next tile.
        for (int i = next++; i < count; i = next++) {
            // Tiles are numbered row by row: with 3 tiles along x, index 7 is tx 1, tz 2.
            const int tx = i % out->tilesX, tz = i / out->tilesX;
            // The gathering loop recognises a failure only by its text, so a failed tile must not
            // leave an empty one.
            if (!BuildTile(soup, v, bmin, bmax.y, tx, tz, built[i], errors[i]) && errors[i].empty())
                errors[i] = "failed";
        }
    };
    const int threads = std::min(BuildThreads, count);
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    // The calling thread builds tiles as well; with a single tile it does so alone.
    work();
    // The slots may be read only after every helper has ended. The helpers also refer to local
    // variables of this function, so they must not outlive it.
    for (auto& helper : helpers)
        helper.join();
    for (int i = 0; i < count; ++i) {
        if (!errors[i].empty()) {
            // Tiles already gathered are dropped, so a failed build holds no partial mesh. With
            // several failures the first in grid order is reported, whichever thread met it first.
            out->tiles.clear();
            out->status = NavMeshBuildStatus::Failed;
            out->error = "tile (" + std::to_string(i % out->tilesX) + ", " + std::to_string(i / out->tilesX) +
                         "): " + errors[i];
            return out;
        }
        for (auto& tile : built[i])
            out->tiles.push_back(std::move(tile));
    }
    return out;
}

}  // namespace Korvel::Platform::Navigation
