#pragma once

// Forward declarations of the navigation layer, for headers that only name its types.
namespace Korvel::Platform::Navigation {

struct AgentSettings;
struct BoxSource;
struct MeshSource;
struct NavMeshBuildSources;
struct NavMeshBuildRequest;
class NavMeshData;
struct NavMeshHit;
enum class NavMeshPathStatus;
class NavMeshPath;
struct NavMeshDataHandle;
struct NavAgentId;
struct NavObstacleId;
class NavMeshBuildOperation;
class NavigationWorld;
class NavMeshAgent;
class NavMeshObstacle;
class NavMeshSurface;
struct SourceQuery;

}  // namespace Korvel::Platform::Navigation
