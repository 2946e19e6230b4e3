#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Korvel::Platform::Hub {

enum class HubConnectionState { Disconnected, Connecting, Connected, Reconnecting, Disconnecting };
const char* ToString(HubConnectionState state);

// What game code uses of a hub connection: start and begin-close, the state and id, handlers of two string
// arguments by target name, and the notifications. HubConnection is the real one; tests script their own. The
// notification contract is HubConnection's. Main thread only.
class IHubConnection {
public:
    using StringHandler = std::function<void(const std::string& first, const std::string& second)>;

    virtual ~IHubConnection() = default;

    virtual bool Start() = 0;
    virtual void BeginClose() = 0;
    virtual HubConnectionState State() const = 0;
    virtual std::string ConnectionId() const = 0;
    virtual std::string Describe() const = 0;

    virtual uint64_t OnStrings(const std::string& target, StringHandler handler) = 0;
    virtual void Remove(const std::string& target) = 0;

    virtual void SetOnConnected(std::function<void()> handler) = 0;
    virtual void SetOnReconnected(std::function<void(const std::string& connectionId)> handler) = 0;
    virtual void SetOnClosed(std::function<void(const std::string& error)> handler) = 0;
    virtual void SetOnError(std::function<void(const std::string& error)> handler) = 0;
};

}  // namespace Korvel::Platform::Hub
