#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/rooms/RoomTypes.h"

namespace Korvel::Platform::Rooms {

// Implemented by components of a networked object that want its instantiation data; called on every client once
// the object is built and its view is set (after Awake).
class INetworkInstantiateReceiver {
public:
    virtual ~INetworkInstantiateReceiver() = default;
    virtual void OnNetworkInstantiate(const NetworkView& view) = 0;
};

// The networked identity of an object made through the room service: its view, remote calls by method name, and
// the observed stream (transform plus one float). Added by RoomNetwork when it builds the object.
class NetworkViewComponent final : public Engine::Component {
public:
    using RemoteCallHandler = std::function<void(const RemoteCall&)>;

    const NetworkView& View() const { return view; }
    std::int32_t ViewId() const { return view.viewId; }
    std::int32_t OwnerActor() const { return view.ownerActor; }
    // Whether this client controls the object now (the owner; the current master for a room object).
    bool IsMine() const;
    const std::string& InstantiationData() const { return view.data; }

    // One handler per method name; a later registration replaces the earlier one. Calls for methods nobody
    // registered are logged and dropped.
    void RegisterRemoteCall(const std::string& method, RemoteCallHandler handler);
    void UnregisterRemoteCall(const std::string& method);

    // The float this object streams (read at each stream tick while it is mine), and the last one received.
    void SetStreamValueSource(std::function<float()> source) { streamValueSource = std::move(source); }
    float ReceivedStreamValue() const { return receivedValue; }
    // Seconds for a remote copy to close half the distance to the last streamed pose.
    float interpolationHalfLife = 0.05f;

    // RoomNetwork's side.
    void SetView(const NetworkView& value) { view = value; }
    void Dispatch(const RemoteCall& call);
    bool WriteStream(StreamState& state) const;
    void ReadStream(const StreamState& state);

protected:
    void Update() override;

private:
    NetworkView view;
    std::map<std::string, RemoteCallHandler> handlers;
    std::function<float()> streamValueSource;
    float receivedValue = 0;
    bool hasTarget = false;
    Engine::Vector3 targetPosition{0, 0, 0};
    Engine::Quaternion targetRotation{0, 0, 0, 1};
};

}  // namespace Korvel::Platform::Rooms
