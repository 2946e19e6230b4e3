/*
 * Keeps one push hub connection alive and passes its messages to listeners grouped by event name.
 * A configuration supplies the address, a start builds and wires a new connection, and the hub's
 * notifications lead back into the start and stop methods to recover from closes and errors.
 * Listeners are stored apart from the connection, so they survive a restart and are bound again
 * each time. UpdateLogic must be called regularly, since delayed retries run only from there.
 * After Dispose no new connection is started.
 */
#include "game/backend/network/NetworkSignalRController.h"

#include <algorithm>
#include <exception>

#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/SignalRListener.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "platform/engine/Log.h"

namespace Korvel::Generic::NetworkBackend {

using Hushling::Utilities::ClassLogger;
using Hushling::Utilities::LogChannel;
using Platform::Hub::HubConnectionState;
using Platform::Hub::IHubConnection;

namespace {
constexpr ClassLogger kLog{"NetworkSignalRController", LogChannel::StagingAndDevelopment};
constexpr const char* kOneHub = "Currently, we only support one hubConnection. There should not be another hub.";

// Stops an exception thrown by a subscriber and logs it, so the hub handler that raised the event
// can go on with its remaining steps.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& error) {
        kLog.DebugLogError(std::string("NetworkSignalRController: exception while invoking an ") + what +
                           ", message: " + error.what());
    } catch (...) {
        kLog.DebugLogError(std::string("NetworkSignalRController: exception while invoking an ") + what +
                           ", message: unknown");
    }
}
}  // namespace

void NetworkSignalRController::ListenerContainer::OnEventReceivedCallback(const std::string& clientId,
                                                                          const std::string& data) {
    // The loop walks a local snapshot, so a listener may add or remove listeners, or cause the
    // same event again, without invalidating it. A listener added during the message is not in the
    // snapshot and first hears the next one. If the snapshot holds A and B and A removes B, the
    // check below skips B.
    tempList = Listeners;
    const std::vector<std::shared_ptr<SignalRListenerBase>> copy = std::move(tempList);
    tempList.clear();
    for (const std::shared_ptr<SignalRListenerBase>& listener : copy) {
        if (std::find(Listeners.begin(), Listeners.end(), listener) == Listeners.end()) {
            continue;  // removed by an earlier listener of this message
        }
        try {
            listener->GetOnReceivedEventCallbackAction()(clientId, data);
        } catch (const std::exception& error) {
            Engine::Log::Error(std::string("ListenerContainer: fail to invoke callback with an exception, message: ") +
                               error.what());
        } catch (...) {
            Engine::Log::Error("ListenerContainer: fail to invoke callback with an exception, message: unknown");
        }
    }
}

// No connection is made here; that waits until SetGameEnvironmentConfig supplies an address.
NetworkSignalRController::NetworkSignalRController(NetworkBackendManager* manager, ConnectionFactory factory)
    : manager(manager), factory(std::move(factory)) {}

NetworkSignalRController::~NetworkSignalRController() {
    Dispose();
}

void NetworkSignalRController::SetGameEnvironmentConfig(std::shared_ptr<const GameEnvironmentConfig> config) {
    if (disposed) {
        return;
    }
    gameConfig = std::move(config);
    std::string address;
    if (gameConfig != nullptr) {
        // A null config or a missing address gives an empty string. The start below then closes
        // the old connection and stops at its own empty-address check.
        address = gameConfig->GetSignalRHubUri().value_or(std::string());
    }
    // The local server wins over the configured address, even when there is no config.
    if (manager != nullptr && manager->UseLocalServer()) {
        kLog.DebugLogWarning("NetworkSignalRController: force using localServerUri which is " +
                             manager->LocalSignalRUri());
        address = manager->LocalSignalRUri();
    }
    // A live connection to the same address is left alone. The same address with a Disconnected
    // hub restarts, and so does a new address with a Connected one.
    if (address != baseSignalRHubUri || hubConnection == nullptr || IsClosingOrClosed()) {
        baseSignalRHubUri = address;
        StartSignalRConnection(true);
    } else {
        baseSignalRHubUri = address;
    }
}

bool NetworkSignalRController::IsClosingOrClosed() const {
    if (hubConnection == nullptr) {
        return true;
    }
    const HubConnectionState state = hubConnection->State();
    return state == HubConnectionState::Disconnected || state == HubConnectionState::Disconnecting;
}

void NetworkSignalRController::StopSignalRConnection(bool isResetRetryCount) {
    // Drops a scheduled retry too; otherwise the countdown would reopen the connection after this
    // stop.
    timeCountdownToStartSignalRSec.reset();
    if (isResetRetryCount) {
        currentRetryCount = 0;
    }
    if (hubConnection == nullptr) {
        return;
    }
    // Forgotten first: its close notification then finds it no longer current and only logs.
    std::unique_ptr<IHubConnection> old = std::move(hubConnection);
    // Unbinds the event names so that no message reaches the listeners while the connection
    // closes. One that is already closing or closed is left as it is.
    if (old->State() != HubConnectionState::Disconnected && old->State() != HubConnectionState::Disconnecting) {
        for (const auto& [name, container] : listenersLookup) {
            old->Remove(name);
        }
    }
    // The old connection is still alive during this call and is destroyed when the function
    // returns.
    old->BeginClose();
}

void NetworkSignalRController::StartSignalRConnection(bool isResetRetryCount) {
    if (disposed) {
        return;
    }
    // Closing the previous connection first keeps to one hub at a time, and also clears any
    // pending countdown.
    StopSignalRConnection(isResetRetryCount);
    if (baseSignalRHubUri.empty()) {
        kLog.DebugLogError(
            "NetworkSignalRController: fail to StartSignalRConnection because baseSignalRHubUri is null or empty.");
        return;
    }
    if (!factory) {
        kLog.DebugLogError("NetworkSignalRController: fail to StartSignalRConnection because no hub client is set.");
        return;
    }
    hubConnection = factory(baseSignalRHubUri);
    if (hubConnection == nullptr) {
        return;
    }
    // Each handler gets this pointer so that it can tell whether the notification comes from the
    // current connection or a replaced one.
    IHubConnection* hub = hubConnection.get();
    // The controller outlives its connections' notifications: a connection is destroyed by the controller, and
    // the notifications of a destroyed connection never run.
    hub->SetOnConnected([this, hub] { OnHubConnected(hub); });
    hub->SetOnReconnected([this, hub](const std::string&) { OnHubReconnected(hub); });
    hub->SetOnClosed([this, hub](const std::string&) { OnHubClosed(hub); });
    hub->SetOnError([this, hub](const std::string& message) { OnHubError(hub, message); });
    // Bindings belong to a connection, so a new one starts with none. They are made before Start
    // so that no early message finds its name unbound.
    for (const auto& [name, container] : listenersLookup) {
        RegisterEventName(name);
    }
    hub->Start();
}

// The argument's type picks the overload: a bool restarts now, a float only sets the countdown. An
// int or double argument would be ambiguous and not compile.
void NetworkSignalRController::StartSignalRConnection(float delayInSec) {
    if (baseSignalRHubUri.empty()) {
        kLog.DebugLogError(
            "NetworkSignalRController: fail to StartSignalRConnection with a delay because baseSignalRHubUri is "
            "null or empty.");
        return;
    }
    // A newer delay replaces a pending one. Even a delay of 0 waits for the next UpdateLogic.
    timeCountdownToStartSignalRSec = delayInSec;
}

void NetworkSignalRController::RegisterEventName(const std::string& eventName) {
    if (hubConnection == nullptr) {
        return;
    }
    const HubConnectionState state = hubConnection->State();
    // Nothing is lost by skipping here, because the next start binds all names in listenersLookup
    // again.
    if (state == HubConnectionState::Disconnecting) {
        return;
    }
    // Removing first keeps a repeated registration from leaving two handlers, which would deliver
    // each message twice.
    hubConnection->Remove(eventName);
    hubConnection->OnStrings(eventName, [this, eventName](const std::string& clientId, const std::string& data) {
        // The group is looked up when a message arrives, not captured, so a message for a name
        // that has since been dropped is ignored.
        const auto it = listenersLookup.find(eventName);
        if (it == listenersLookup.end()) {
            return;
        }
        const std::shared_ptr<ListenerContainer> container = it->second;  // a listener may drop the name
        container->OnEventReceivedCallback(clientId, data);
    });
}

void NetworkSignalRController::UpdateLogic(float deltaTime) {
    if (!timeCountdownToStartSignalRSec) {
        return;
    }
    *timeCountdownToStartSignalRSec -= deltaTime;
    // With a delay of 2.0 and updates of 0.5, the fourth update reaches 0 and starts the
    // connection. Passing false keeps the retry count, so another failure moves on to the next
    // delay.
    if (*timeCountdownToStartSignalRSec <= 0.0f) {
        timeCountdownToStartSignalRSec.reset();
        StartSignalRConnection(false);
    }
}

void NetworkSignalRController::OnHubConnected(IHubConnection* hub) {
    if (!IsCurrent(hub)) {
        Engine::Log::Error(kOneHub);
        return;
    }
    // Copied before the event is raised, since a subscriber may stop the connection and so destroy
    // hub.
    const std::string id = hub->ConnectionId();
    kLog.DebugLog("NetworkSignalRController: OnHubConnected() called. With ConnectionId: " + id);
    // A successful connection gives later errors the full series of retries again.
    currentRetryCount = 0;
    Guarded("action", [&] { OnSignalRConnected.Invoke(id); });
    InvokeGetConnectionIdCallbacks();
}

void NetworkSignalRController::OnHubReconnected(IHubConnection* hub) {
    if (!IsCurrent(hub)) {
        Engine::Log::Error(kOneHub);
        return;
    }
    kLog.DebugLog("NetworkSignalRController: OnHubReconnected() called.");
    currentRetryCount = 0;
    const std::string id = hub->ConnectionId();
    Guarded("action", [&] { OnSignalRReconnected.Invoke(id); });
    InvokeGetConnectionIdCallbacks();
}

void NetworkSignalRController::OnHubClosed(IHubConnection* hub) {
    kLog.DebugLog(std::string("NetworkSignalRController: OnHubClosed() called for ") +
                  (hub != nullptr ? hub->Describe() : std::string("none")) + ".");
    // A replaced connection ends with the log line above. When the current one closes, it is
    // restarted at once, without using up a retry.
    if (IsCurrent(hub)) {
        StartSignalRConnection(false);
    }
}

void NetworkSignalRController::OnHubError(IHubConnection* hub, const std::string& message) {
    if (!IsCurrent(hub)) {
        kLog.DebugLogError(kOneHub);
        return;
    }
    kLog.DebugLog("NetworkSignalRController: OnHubError() called.");
    kLog.DebugLog("NetworkSignalRController: " + hub->Describe() + ": " + message);
    // The count is also the index of the next delay, so retryTimeSpans needs at least
    // maxRetryCount entries. The first error uses entry 0 and raises the count to 1; after
    // maxRetryCount errors without a connection, the next one gives up.
    if (currentRetryCount >= maxRetryCount) {
        // The count is reset before the event, so a subscriber that starts the connection again
        // has all retries available.
        StopSignalRConnection(true);
        Guarded("action", [&] { OnSignalRRetryExceededLimit.Invoke(); });
        return;
    }
    // An entry without a value counts as 0 seconds, which means a retry at the next update.
    const float delay = retryTimeSpans[static_cast<size_t>(currentRetryCount)].value_or(0.0f);
    ++currentRetryCount;
    StartSignalRConnection(delay);
}

bool NetworkSignalRController::TryGetConnectionId(std::string& connectionId) const {
    if (hubConnection == nullptr || hubConnection->State() != HubConnectionState::Connected) {
        return false;
    }
    // The output is written even when the id is empty and the result is false, so callers must go
    // by the return value.
    connectionId = hubConnection->ConnectionId();
    return !connectionId.empty();
}

void NetworkSignalRController::GetConnectionId(const void* owner, Listener listener) {
    if (!listener) {
        return;
    }
    // Each owner has at most one waiting callback: asking again replaces the earlier one.
    CancelGetConnectionId(owner);
    getConnectionIdCallbacks.emplace_back(owner, std::move(listener));
    // When connected, the callback runs before this method returns. Otherwise it waits for the
    // next connect or reconnect.
    if (hubConnection != nullptr && hubConnection->State() == HubConnectionState::Connected) {
        InvokeGetConnectionIdCallbacks();
    }
}

void NetworkSignalRController::CancelGetConnectionId(const void* owner) {
    // Entries are matched by address alone. An owner whose callback uses it must cancel before it
    // is destroyed.
    std::erase_if(getConnectionIdCallbacks, [owner](const auto& entry) { return entry.first == owner; });
}

void NetworkSignalRController::InvokeGetConnectionIdCallbacks() {
    if (hubConnection == nullptr) {
        return;
    }
    const std::string id = hubConnection->ConnectionId();
    // The list is moved out first, so a callback that calls GetConnectionId adds to the emptied
    // member and does not disturb this loop.
    auto waiting = std::move(getConnectionIdCallbacks);
    getConnectionIdCallbacks.clear();
    try {
        for (auto& [owner, callback] : waiting) {
            callback(id);
        }
    } catch (const std::exception& error) {
        kLog.DebugLogError(
            std::string("NetworkSignalRController: exception while invoking an getConnectionIdCallbacks action, "
                        "message: ") +
            error.what());
    } catch (...) {
        kLog.DebugLogError(
            "NetworkSignalRController: exception while invoking an getConnectionIdCallbacks action, message: "
            "unknown");
    }
}

void NetworkSignalRController::AddSignalREventListener(const std::shared_ptr<SignalRListenerBase>& listener) {
    if (listener == nullptr || listener->EventName().empty()) {
        kLog.DebugLogError("NetworkSignalRController: failed to AddSignalREventListener because eventName is null or "
                           "empty.");
        return;
    }
    const std::string& name = listener->EventName();
    auto it = listenersLookup.find(name);
    if (it != listenersLookup.end()) {
        auto& list = it->second->Listeners;
        if (std::find(list.begin(), list.end(), listener) != list.end()) {
            kLog.DebugLogError("The listener has already been added to signalR. Canno be added again.");
            return;
        }
    } else {
        it = listenersLookup.emplace(name, std::make_shared<ListenerContainer>(name)).first;
        // Only the first listener of a name binds it; later ones share that hub handler through
        // the container. Without a connection this does nothing, and the next start binds the
        // name.
        RegisterEventName(name);
    }
    it->second->Listeners.push_back(listener);
}

void NetworkSignalRController::RemoveSignalREventListener(const std::shared_ptr<SignalRListenerBase>& listener) {
    constexpr const char* prefix = "NetworkSignalRController: failed to RemoveSignalREventListener because ";
    if (listener == nullptr || listener->EventName().empty()) {
        kLog.DebugLogError(std::string(prefix) + "eventName is null or empty.");
        return;
    }
    const std::string& name = listener->EventName();
    const auto it = listenersLookup.find(name);
    if (it == listenersLookup.end()) {
        kLog.DebugLogError(std::string(prefix) + "listener group with eventName: " + name + " does not exist.");
        return;
    }
    auto& list = it->second->Listeners;
    const auto found = std::find(list.begin(), list.end(), listener);
    if (found == list.end()) {
        kLog.DebugLogError(std::string(prefix) + "listener group with eventName: " + name +
                           " does not have this listener.");
        return;
    }
    list.erase(found);
    // The last listener takes its group with it, so a name in listenersLookup stands for at least
    // one listener and is not bound again on restart.
    if (list.empty()) {
        if (hubConnection != nullptr) {
            hubConnection->Remove(name);
        }
        listenersLookup.erase(it);
    }
}

bool NetworkSignalRController::IsListenerAdded(const std::shared_ptr<SignalRListenerBase>& listener) const {
    if (listener == nullptr || listener->EventName().empty()) {
        kLog.DebugLogError("NetworkSignalRController: failed to IsListenerAdded because eventName is null or empty.");
        return false;
    }
    const auto it = listenersLookup.find(listener->EventName());
    if (it == listenersLookup.end()) {
        return false;
    }
    const auto& list = it->second->Listeners;
    return std::find(list.begin(), list.end(), listener) != list.end();
}

void NetworkSignalRController::Dispose() {
    if (disposed) {
        return;
    }
    // Must come before listenersLookup is cleared, because the stop reads the names from it to
    // unbind them. The destructor calls Dispose as well, and the disposed flag makes that second
    // call do nothing.
    StopSignalRConnection(true);
    disposed = true;
    listenersLookup.clear();
    getConnectionIdCallbacks.clear();
    gameConfig.reset();
    manager = nullptr;
}

}  // namespace Korvel::Generic::NetworkBackend
