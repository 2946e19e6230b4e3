#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/network/ConnectionIdSource.h"
#include "platform/engine/Event.h"
#include "platform/hub/IHubConnection.h"

namespace Korvel::Generic::NetworkBackend {

class NetworkBackendManager;
class SignalRListenerBase;

// The one push-hub connection of the application. Made, ticked every frame and disposed by NetworkBackendManager,
// which hands it each supported environment configuration. It restarts the connection at once when the server
// closes it and after 0, 2 and 10 s (counted by frame time) when it fails; after the third failed restart it
// gives up and raises OnSignalRRetryExceededLimit. A (re)connection resets the count. Listeners are kept by event
// name and registered on every new connection, so they survive restarts. It is the connection-id source of the
// backend requests that identify the client.
//
// The hub client reports on the main thread (the runtime's network phase); every handler first checks that the
// report comes from the current connection. Main thread only; logs on "staging,development".
class NetworkSignalRController final : public IConnectionIdSource,
                                       public std::enable_shared_from_this<NetworkSignalRController> {
public:
    using GameEnvironmentConfig = Hushling::GameEnvironment::GameEnvironmentConfig;
    // Makes the connection to a hub address; the manager's makes a real hub client, tests a scripted one.
    using ConnectionFactory = std::function<std::unique_ptr<Platform::Hub::IHubConnection>(const std::string& url)>;

    // One event name's listeners, in the order added.
    class ListenerContainer {
    public:
        explicit ListenerContainer(std::string eventName) : EventName(std::move(eventName)) {}
        // Calls every listener over a copy, so a listener may remove itself or others while called; one removed
        // during the dispatch is not called.
        void OnEventReceivedCallback(const std::string& clientId, const std::string& data);

        std::string EventName;
        std::vector<std::shared_ptr<SignalRListenerBase>> Listeners;

    private:
        std::vector<std::shared_ptr<SignalRListenerBase>> tempList;
    };

    NetworkSignalRController(NetworkBackendManager* manager, ConnectionFactory factory);
    ~NetworkSignalRController() override;
    NetworkSignalRController(const NetworkSignalRController&) = delete;
    NetworkSignalRController& operator=(const NetworkSignalRController&) = delete;

    Engine::Event<> OnSignalRRetryExceededLimit;
    Engine::Event<const std::string&> OnSignalRConnected;
    Engine::Event<const std::string&> OnSignalRReconnected;

    void SetGameEnvironmentConfig(std::shared_ptr<const GameEnvironmentConfig> config);
    void StartSignalRConnection(bool isResetRetryCount);
    // A start after `delayInSec` seconds of frame time, keeping the retry count.
    void StartSignalRConnection(float delayInSec);
    void StopSignalRConnection(bool isResetRetryCount);

    void AddSignalREventListener(const std::shared_ptr<SignalRListenerBase>& listener);
    void RemoveSignalREventListener(const std::shared_ptr<SignalRListenerBase>& listener);
    bool IsListenerAdded(const std::shared_ptr<SignalRListenerBase>& listener) const;

    // The connection id, only while connected.
    bool TryGetConnectionId(std::string& connectionId) const;
    // `listener` gets the id once: now when connected, else at the next (re)connection. Keyed by `owner`.
    void GetConnectionId(const void* owner, Listener listener) override;
    void CancelGetConnectionId(const void* owner) override;

    // The per-frame step: counts a pending delayed start down by the frame's duration.
    void UpdateLogic(float deltaTime);
    void Dispose();

    // What the controller is doing, for tests and tools.
    int CurrentRetryCount() const { return currentRetryCount; }
    std::optional<float> PendingStartDelay() const { return timeCountdownToStartSignalRSec; }
    const std::string& BaseSignalRHubUri() const { return baseSignalRHubUri; }
    Platform::Hub::IHubConnection* HubConnection() const { return hubConnection.get(); }
    void SetConnectionFactory(ConnectionFactory value) { factory = std::move(value); }

    static constexpr int maxRetryCount = 3;

private:
    bool IsCurrent(const Platform::Hub::IHubConnection* hub) const { return hub != nullptr && hub == hubConnection.get(); }
    bool IsClosingOrClosed() const;
    void RegisterEventName(const std::string& eventName);
    void OnHubConnected(Platform::Hub::IHubConnection* hub);
    void OnHubReconnected(Platform::Hub::IHubConnection* hub);
    void OnHubClosed(Platform::Hub::IHubConnection* hub);
    void OnHubError(Platform::Hub::IHubConnection* hub, const std::string& message);
    void InvokeGetConnectionIdCallbacks();

    NetworkBackendManager* manager;
    std::shared_ptr<const GameEnvironmentConfig> gameConfig;
    std::string baseSignalRHubUri;
    ConnectionFactory factory;
    std::array<std::optional<float>, maxRetryCount> retryTimeSpans{0.0f, 2.0f, 10.0f};
    int currentRetryCount = 0;
    std::unique_ptr<Platform::Hub::IHubConnection> hubConnection;
    std::map<std::string, std::shared_ptr<ListenerContainer>> listenersLookup;
    std::vector<std::pair<const void*, Listener>> getConnectionIdCallbacks;
    std::optional<float> timeCountdownToStartSignalRSec;
    bool disposed = false;
};

}  // namespace Korvel::Generic::NetworkBackend
