/*
 * Links one networked object to the room client: remote calls go by method name to registered
 * handlers, and the object's pose plus one float is copied out to, or in from, a stream state.
 * After the first received state ReadStream only stores targets, and Update moves the transform
 * towards them unless this client controls the object. Control is looked up in the room client at
 * each question, so it follows a change of master.
 */
#include "platform/rooms/NetworkViewComponent.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Platform::Rooms {

bool NetworkViewComponent::IsMine() const {
    RoomNetwork* network = GetRuntime() != nullptr ? &RoomNetwork::Of(*GetRuntime()) : nullptr;
    RoomClient* client = network != nullptr ? network->Client() : nullptr;
    return client != nullptr && client->IsMine(view.viewId);
}

void NetworkViewComponent::RegisterRemoteCall(const std::string& method, RemoteCallHandler handler) {
    if (handler)
        handlers[method] = std::move(handler);
}

void NetworkViewComponent::UnregisterRemoteCall(const std::string& method) {
    handlers.erase(method);
}

void NetworkViewComponent::Dispatch(const RemoteCall& call) {
    auto it = handlers.find(call.method);
    if (it == handlers.end()) {
        Engine::Log::Warning("NetworkView " + std::to_string(view.viewId) + ": no handler for remote call '" +
                             call.method + "'; dropped");
        return;
    }
    auto handler = it->second;  // the handler may unregister itself
    try {
        handler(call);
    } catch (const std::exception& e) {
        Engine::Log::Error("NetworkView " + std::to_string(view.viewId) + ": remote call '" + call.method +
                           "' failed: " + e.what());
    }
}

bool NetworkViewComponent::WriteStream(StreamState& state) const {
    // A false answer leaves state untouched; the transform is not read once the object is gone.
    if (gameObject() == nullptr || IsDestroyed())
        return false;
    Engine::Vector3 p = transform().position();
    Engine::Quaternion q = transform().rotation();
    state.position = Vec3{p.x, p.y, p.z};
    state.rotation = Quat{q.x, q.y, q.z, q.w};
    state.value = streamValueSource ? streamValueSource() : 0.0f;
    return true;
}

void NetworkViewComponent::ReadStream(const StreamState& state) {
    targetPosition = Engine::Vector3(state.position.x, state.position.y, state.position.z);
    targetRotation = Engine::Quaternion(state.rotation.x, state.rotation.y, state.rotation.z, state.rotation.w);
    receivedValue = state.value;
    if (!hasTarget) {
        // The first state places the copy at once; later ones are approached smoothly.
        transform().SetPositionAndRotation(targetPosition, targetRotation);
        hasTarget = true;
    }
}

void NetworkViewComponent::Update() {
    if (!hasTarget || IsMine())
        return;
    float dt = Engine::Time::DeltaTime();
    // The remaining distance halves every half-life whatever the frame rate: with 0.05 s, a frame
    // of 0.05 s gives t = 0.5 and one of 0.1 s gives 0.75. A half-life of zero or less jumps
    // straight to the target and avoids the division.
    float t = interpolationHalfLife <= 0 ? 1.0f : 1.0f - std::pow(0.5f, dt / interpolationHalfLife);
    transform().SetPosition(Engine::Vector3::Lerp(transform().position(), targetPosition, t));
    transform().SetRotation(Engine::Quaternion::Slerp(transform().rotation(), targetRotation, t));
}

}  // namespace Korvel::Platform::Rooms
