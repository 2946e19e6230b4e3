#pragma once

// What the builder and the run-time tile cache must agree on: the tile grid, the voxel sizes, the area ids and
// the (pass-through) layer compressor. Internal to platform/navigation.

#include <DetourTileCacheBuilder.h>

#include <cmath>
#include <cstring>

#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Platform::Navigation::Detail {

// Voxel columns per tile edge. Layers store coordinates in bytes, so a tile plus its borders stays under 256.
inline constexpr int TileCells = 64;
inline constexpr float MaxSimplificationError = 1.3f;
inline constexpr int MaxVertsPerPoly = 6;

struct VoxelSettings {
    float cs = 0;
    float ch = 0;
    int walkableHeight = 0;
    int walkableClimb = 0;
    int walkableRadius = 0;
    int borderSize = 0;
    int minRegionCells = 0;
};

inline VoxelSettings ToVoxels(const AgentSettings& s) {
    VoxelSettings v;
    v.cs = s.EffectiveCellSize();
    v.ch = v.cs * 0.5f;
    v.walkableHeight = static_cast<int>(std::ceil(s.height / v.ch));
    v.walkableClimb = static_cast<int>(std::floor(s.maxClimb / v.ch));
    v.walkableRadius = static_cast<int>(std::ceil(s.radius / v.cs));
    v.borderSize = v.walkableRadius + 3;
    v.minRegionCells = static_cast<int>(std::floor(s.minRegionArea / (v.cs * v.cs)));
    return v;
}

// Our areas 0 and 2..15 become Recast areas 1 and 3..16 (Recast's 0 is "no ground"); polygons carry the area's
// bit as their flags, which is what area masks filter on.
inline unsigned char ToRecastArea(int area) {
    return area == NotWalkableArea ? 0 : static_cast<unsigned char>(area + 1);
}
inline int FromRecastArea(unsigned char area) {
    return area == 0 ? NotWalkableArea : area - 1;
}
inline unsigned short AreaFlags(unsigned char recastArea) {
    return recastArea == 0 || recastArea > MaxArea + 1 ? 0 : static_cast<unsigned short>(1u << (recastArea - 1));
}

// Layers are small and built in memory; storing them as they are keeps builds fast and the bytes comparable.
struct PassThroughCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

}  // namespace Korvel::Platform::Navigation::Detail
