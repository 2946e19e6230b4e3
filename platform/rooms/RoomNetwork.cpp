/*
 * Ties a room client to a runtime's frame and turns the client's view messages into game objects.
 * The runtime's network phase pumps the client, which calls back into the handler methods here;
 * these find the component for a view id in the views map and pass calls and streams on to it. An
 * object enters that map on instantiation and leaves it on destruction or when the client is
 * reset. Binding to the runtime happens once, on first access through Of().
 */
#include "platform/rooms/RoomNetwork.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/rooms/NetworkViewComponent.h"

namespace Korvel::Platform::Rooms {

RoomNetwork::~RoomNetwork() {
    // The phase callback captures this, so it must be gone before the object is. A token of 0
    // means it was not registered.
    if (runtime != nullptr && pumpToken != 0)
        runtime->RemovePhaseCallback(pumpToken);
    if (client)
        client->SetObjectHandler(nullptr);
}

RoomNetwork& RoomNetwork::Of(Engine::Runtime& rt) {
    RoomNetwork& network = rt.Extension<RoomNetwork>();
    if (network.runtime == nullptr)
        network.Bind(rt);
    return network;
}

RoomNetwork* RoomNetwork::Current() {
    Engine::Runtime* rt = Engine::Runtime::Current();
    return rt != nullptr ? &Of(*rt) : nullptr;
}

void RoomNetwork::Bind(Engine::Runtime& rt) {
    runtime = &rt;
    // The client is checked on each frame, so it can be set, replaced or reset without registering
    // again.
    pumpToken = rt.AddPhaseCallback(Engine::FramePhase::Network, [this] {
        if (client)
            client->Pump();
    });
    rt.applicationPauseChanged.Subscribe(this, [this](bool paused) { OnPauseChanged(paused); });
}

void RoomNetwork::OnPauseChanged(bool paused) {
    if (client)
        client->SetApplicationPaused(paused);
}

void RoomNetwork::SetClient(std::unique_ptr<RoomClient> newClient) {
    ResetClient();
    client = std::move(newClient);
    if (client)
        client->SetObjectHandler(this);
}

void RoomNetwork::ResetClient() {
    // Detached first, so that tearing the client down does not call back into this object; the
    // remaining game objects are destroyed below instead.
    if (client)
        client->SetObjectHandler(nullptr);
    client.reset();
    for (auto& [id, view] : views)
        if (view)
            Engine::Object::Destroy(view->gameObject());
    views.clear();
}

Engine::GameObject* RoomNetwork::ObjectOf(std::int32_t viewId) const {
    NetworkViewComponent* view = ViewOf(viewId);
    return view != nullptr ? view->gameObject() : nullptr;
}

NetworkViewComponent* RoomNetwork::ViewOf(std::int32_t viewId) const {
    auto it = views.find(viewId);
    // Gives nullptr for an unknown id, which the callers treat as nothing to do.
    return it != views.end() ? it->second.Get() : nullptr;
}

void RoomNetwork::OnInstantiate(const NetworkView& view) {
    if (runtime == nullptr)
        return;
    // After a refusal the id has no entry here, so later calls, streams and the destroy for it are
    // ignored.
    if (!IsTemplateAllowed(view.templateName)) {
        Engine::Log::Error("RoomNetwork: refused to instantiate '" + view.templateName + "' (view " +
                           std::to_string(view.viewId) + "): not an allowed template");
        return;
    }
    std::string error;
    auto tmpl = runtime->Templates().Get(view.templateName, &error);
    if (!tmpl) {
        Engine::Log::Error("RoomNetwork: cannot instantiate view " + std::to_string(view.viewId) + ": " + error);
        return;
    }
    Engine::Vector3 position(view.position.x, view.position.y, view.position.z);
    Engine::Quaternion rotation(view.rotation.x, view.rotation.y, view.rotation.z, view.rotation.w);
    Engine::GameObject* go = Engine::Instantiate(*tmpl, position, rotation);
    if (go == nullptr)
        return;
    auto* component = go->GetComponent<NetworkViewComponent>();
    // A template may bring its own view component; one is added only when it has none.
    if (component == nullptr)
        component = go->AddComponent<NetworkViewComponent>();
    component->SetView(view);
    // Recorded before the hooks run, so a hook can already find its object through ObjectOf or
    // ViewOf.
    views[view.viewId] = Engine::Ref<NetworkViewComponent>(component);
    for (auto* receiver : go->GetComponentsInChildren<INetworkInstantiateReceiver>(true)) {
        // A hook that throws is logged and the remaining receivers still run.
        try {
            receiver->OnNetworkInstantiate(view);
        } catch (const std::exception& e) {
            Engine::Log::Error("RoomNetwork: instantiation hook of view " + std::to_string(view.viewId) +
                               " failed: " + e.what());
        }
    }
}

void RoomNetwork::OnDestroy(const NetworkView& view) {
    auto it = views.find(view.viewId);
    if (it == views.end())
        return;
    if (NetworkViewComponent* component = it->second.Get())
        Engine::Object::Destroy(component->gameObject());
    views.erase(it);
}

void RoomNetwork::OnRemoteCall(const RemoteCall& call) {
    NetworkViewComponent* component = ViewOf(call.viewId);
    if (component == nullptr)
        return;  // a view this client does not know (yet or any more): dropped
    component->Dispatch(call);
}

bool RoomNetwork::OnWriteStream(const NetworkView& view, StreamState& state) {
    NetworkViewComponent* component = ViewOf(view.viewId);
    // False when the view has no object here, so no state is written for it.
    return component != nullptr && component->WriteStream(state);
}

void RoomNetwork::OnReadStream(const NetworkView& view, const StreamState& state, std::int32_t) {
    if (NetworkViewComponent* component = ViewOf(view.viewId))
        component->ReadStream(state);
}

}  // namespace Korvel::Platform::Rooms
