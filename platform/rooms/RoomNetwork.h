#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/engine/Ref.h"
#include "platform/rooms/RoomCallbacks.h"
#include "platform/rooms/RoomClient.h"

namespace Korvel::Engine {
class Runtime;
class GameObject;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Rooms {

class NetworkViewComponent;

// The room-service client of one runtime (one simulated process), pumped from the runtime's network phase so
// every callback runs on the main thread inside the frame. It is also the client's object handler: networked
// objects are built from templates by name (only names allowed here, resolved through the runtime's template
// library, which the asset layer backs with its catalogue), carry a NetworkViewComponent, and receive their remote
// calls and streams through it. Lives in the runtime (Runtime::Extension), so several runtimes in one process
// each have their own client.
class RoomNetwork final : public NetworkObjectHandler {
public:
    RoomNetwork() = default;
    ~RoomNetwork() override;
    RoomNetwork(const RoomNetwork&) = delete;
    RoomNetwork& operator=(const RoomNetwork&) = delete;

    static RoomNetwork& Of(Engine::Runtime& runtime);
    // The current runtime's, or nullptr when there is no current runtime.
    static RoomNetwork* Current();

    // Takes ownership of the client and starts pumping it. Replacing a client drops the old one (and its objects).
    void SetClient(std::unique_ptr<RoomClient> client);
    RoomClient* Client() const { return client.get(); }
    void ResetClient();

    // Template names peers may ask for; anything else is refused and logged.
    void AllowTemplate(const std::string& templateName) { allowedTemplates.insert(templateName); }
    bool IsTemplateAllowed(const std::string& templateName) const { return allowedTemplates.contains(templateName); }

    // The object made for a view on this client, or nullptr.
    Engine::GameObject* ObjectOf(std::int32_t viewId) const;
    NetworkViewComponent* ViewOf(std::int32_t viewId) const;

    // NetworkObjectHandler
    void OnInstantiate(const NetworkView& view) override;
    void OnDestroy(const NetworkView& view) override;
    void OnRemoteCall(const RemoteCall& call) override;
    bool OnWriteStream(const NetworkView& view, StreamState& state) override;
    void OnReadStream(const NetworkView& view, const StreamState& state, std::int32_t senderActor) override;

private:
    void Bind(Engine::Runtime& runtime);
    void OnPauseChanged(bool paused);

    Engine::Runtime* runtime = nullptr;
    std::unique_ptr<RoomClient> client;
    int pumpToken = 0;
    std::set<std::string> allowedTemplates;
    std::map<std::int32_t, Engine::Ref<NetworkViewComponent>> views;
};

}  // namespace Korvel::Platform::Rooms
