/*
 * Forward-declares hub types for headers that need only their names.
 */
#pragma once

namespace Korvel::Platform::Hub {
class HubNetwork;
class HubConnection;
class HubPump;
struct HubConnectionOptions;
enum class HubConnectionState;
}  // namespace Korvel::Platform::Hub
