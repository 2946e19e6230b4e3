#pragma once

#include <memory>
#include <string>

#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Platform::Navigation {

// Why a request cannot be built ("" when it can): non-finite or non-positive settings or bounds, bounds over
// MaxBuildCellsPerAxis / MaxBuildColumns voxel columns, a source with a non-finite matrix, size or vertex, a mesh
// whose index count is not a multiple of three or whose indices leave its vertices, an area outside 0..MaxArea.
std::string ValidateBuildRequest(const NavMeshBuildRequest& request);

// Builds the mesh of a request, its tiles spread over the calling thread and up to three helpers it joins before
// returning. Touches no shared state, so any thread may call it, and the result depends on the request alone:
// the same request gives bit-identical tiles. A refused request gives
// an empty data marked failed, with the reason in `error`.
std::shared_ptr<NavMeshData> BuildNavMeshData(const NavMeshBuildRequest& request);

}  // namespace Korvel::Platform::Navigation
