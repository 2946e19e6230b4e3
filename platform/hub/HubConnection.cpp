/*
 * Runs the main-thread side of a hub connection as a state machine. HubConnection's methods act on
 * a ConnectionCore, which sends through a HubTransport; the transport's events come back through
 * the network's main-thread queue into OnTransportEvent, which routes them by kind. Where the
 * state changes, it changes before the owner's callbacks run, since a callback may call back into
 * the connection or destroy it. `attempt` ties both directions together: Begin, Write and End
 * carry it, and events other than log lines are checked against it.
 */
#include "platform/hub/HubConnection.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/hub/HubNetworkImpl.h"
#include "platform/hub/HubTransport.h"

namespace Korvel::Platform::Hub {

using nlohmann::json;

const char* ToString(HubConnectionState state) {
    switch (state) {
        case HubConnectionState::Disconnected:
            return "Disconnected";
        case HubConnectionState::Connecting:
            return "Connecting";
        case HubConnectionState::Connected:
            return "Connected";
        case HubConnectionState::Reconnecting:
            return "Reconnecting";
        case HubConnectionState::Disconnecting:
            return "Disconnecting";
    }
    return "?";
}

namespace Detail {

namespace {
// Shared by the whole process and atomic, so connections created on different threads still get
// distinct numbers in their names.
std::atomic<uint64_t> nextConnectionNumber{1};
}

// The main-thread side of one connection. Shared only so that work the I/O thread queued can tell, by a weak
// handle, that the connection is gone.
struct ConnectionCore : std::enable_shared_from_this<ConnectionCore> {
    HubNetwork& network;
    HubConnectionOptions options;
    HubUrl url;
    bool urlValid = false;
    std::string name;
    std::shared_ptr<HubTransport> transport;

    HubConnectionState state = HubConnectionState::Disconnected;
    // Number of the latest attempt, 0 before the first. It only grows, so an event of an earlier
    // attempt can be told from a current one.
    uint64_t attempt = 0;
    // Index in options.reconnectDelaysSeconds of the delay the current reconnection attempt was
    // begun with.
    size_t reconnectIndex = 0;
    std::string connectionId;
    // Set when the owning HubConnection is destroyed. The core can outlive it for the length of a
    // running callback, so code that goes on after a callback checks this first.
    bool disposed = false;

    struct HandlerEntry {
        uint64_t token;
        HubConnection::Handler handler;
    };
    std::map<std::string, std::vector<HandlerEntry>> handlers;
    // Starts at 1 because On returns 0 for a handler it refused.
    uint64_t nextToken = 1;
    // Completions still waiting for an answer, keyed by the invocation id as decimal text. An
    // entry leaves when its answer arrives, when FailPending takes it, or when the connection is
    // destroyed.
    std::map<std::string, HubConnection::Completion> pendingInvocations;
    uint64_t nextInvocationId = 1;

    std::function<void()> onConnected;
    std::function<void(const std::string&)> onReconnecting;
    std::function<void(const std::string&)> onReconnected;
    std::function<void(const std::string&)> onClosed;
    std::function<void(const std::string&)> onError;

    ConnectionCore(HubNetwork& network, HubConnectionOptions options) : network(network), options(std::move(options)) {
        // Reads `this->options` because the parameter of the same name has already been moved
        // from. An address that fails to parse is not reported here; Start refuses it.
        name = "HubConnection#" + std::to_string(nextConnectionNumber++) + " " + this->options.url;
        urlValid = HubUrl::Parse(this->options.url, url);
    }

    void Log(HubLogLevel level, const std::string& line) const {
        if (network.Logger()) {
            network.Logger()(level, line);
        }
    }

    // Cannot be part of the constructor: weak_from_this gives an empty handle until a shared_ptr
    // owns the core, and every event would then be dropped.
    void MakeTransport() {
        std::weak_ptr<ConnectionCore> weak = weak_from_this();
        // Held as a raw pointer by the event callback, so the network's Impl must still exist
        // whenever the transport reports an event.
        HubNetwork::Impl* impl = &network.GetImpl();
        transport = std::make_shared<HubTransport>(
            network.GetImpl(), url, options, name, [weak, impl](TransportEvent event) {
                // The core is looked up only when the queued work runs on the main thread, so an
                // event queued before the connection was destroyed finds no core, or a disposed
                // one, and does nothing.
                impl->PostToMain([weak, event = std::move(event)]() mutable {
                    if (auto core = weak.lock(); core && !core->disposed) {
                        core->OnTransportEvent(std::move(event));
                    }
                });
            });
    }

    // The number moves on before the transport starts, which makes whatever is still queued from
    // the previous attempt stale.
    void BeginAttempt(double delay) {
        transport->Begin(++attempt, delay);
    }

    void FailPending(const std::string& reason) {
        // Emptied before the first call, so the loop runs over a local map that no completion can
        // change through the connection.
        auto pending = std::move(pendingInvocations);
        pendingInvocations.clear();
        for (auto& entry : pending) {
            auto& completion = entry.second;
            Call([&] { completion(false, json(reason)); });
            // The completion destroyed the connection; the remaining ones are dropped without
            // being called, as the destructor does with its own.
            if (disposed) {
                return;
            }
        }
    }

    // Runs a callback of the owner; what it throws is logged, never passed to the network's poll.
    template <class F>
    void Call(F&& f) {
        try {
            f();
        } catch (const std::exception& error) {
            Log(HubLogLevel::Error, name + ": a handler threw: " + error.what());
        } catch (...) {
            Log(HubLogLevel::Error, name + ": a handler threw");
        }
    }

    void OnTransportEvent(TransportEvent event) {
        // Handled before the attempt check, so log lines of an abandoned attempt are still
        // written.
        if (event.kind == TransportEvent::Kind::Log) {
            Log(event.level, event.text);
            return;
        }
        if (event.attempt != attempt) {
            return;  // an attempt this connection has moved on from
        }
        // A callback below may destroy the HubConnection and with it the owner's reference; this
        // one keeps the core alive until the switch is left.
        const auto keep = shared_from_this();
        switch (event.kind) {
            case TransportEvent::Kind::Live:
                OnLive(event.text);
                break;
            case TransportEvent::Kind::Failed:
                OnFailed(event.text);
                break;
            case TransportEvent::Kind::Lost:
                OnLost(event.text, event.allowReconnect);
                break;
            case TransportEvent::Kind::Message:
                OnMessage(event.message);
                break;
            case TransportEvent::Kind::Ended:
                // The end of a close begun by BeginClose, which keeps the attempt number so that
                // this event passes the check above. The empty reason tells onClosed that the
                // owner closed the connection.
                if (state == HubConnectionState::Disconnecting) {
                    state = HubConnectionState::Disconnected;
                    connectionId.clear();
                    Log(HubLogLevel::Info, name + ": closed");
                    if (onClosed) {
                        Call([&] { onClosed(""); });
                    }
                }
                break;
            case TransportEvent::Kind::Log:
                break;
        }
    }

    void OnLive(const std::string& id) {
        // Kept because it decides between onConnected and onReconnected after `state` is
        // overwritten. An event that arrives once BeginClose has set Disconnecting is ignored.
        const HubConnectionState before = state;
        if (before != HubConnectionState::Connecting && before != HubConnectionState::Reconnecting) {
            return;
        }
        // Set before the callbacks, so onConnected and onReconnected can already use Send and
        // Invoke.
        state = HubConnectionState::Connected;
        connectionId = id;
        reconnectIndex = 0;
        if (before == HubConnectionState::Connecting) {
            Log(HubLogLevel::Info, name + ": connected");
            if (onConnected) {
                Call([&] { onConnected(); });
            }
        } else {
            Log(HubLogLevel::Info, name + ": reconnected");
            if (onReconnected) {
                Call([&] { onReconnected(id); });
            }
        }
    }

    // A failed first start is final and goes to onError at once; only a connection that was live
    // before is retried. With delays 0, 2 and 10, OnLost begins an attempt after 0 s, the first
    // failure begins one after 2 s and the second after 10 s; the third failure moves the index to
    // 3, the size of the list, and ends in Disconnected with onError.
    void OnFailed(const std::string& reason) {
        if (state == HubConnectionState::Connecting) {
            state = HubConnectionState::Disconnected;
            Log(HubLogLevel::Warning, name + ": start failed: " + reason);
            if (onError) {
                Call([&] { onError(reason); });
            }
            return;
        }
        if (state != HubConnectionState::Reconnecting) {
            return;
        }
        ++reconnectIndex;
        if (reconnectIndex < options.reconnectDelaysSeconds.size()) {
            Log(HubLogLevel::Warning, name + ": reconnection attempt failed (" + reason + "); next in " +
                                          std::to_string(options.reconnectDelaysSeconds[reconnectIndex]) + " s");
            BeginAttempt(options.reconnectDelaysSeconds[reconnectIndex]);
            return;
        }
        state = HubConnectionState::Disconnected;
        const std::string message = "reconnection attempts ran out: " + reason;
        Log(HubLogLevel::Warning, name + ": " + message);
        if (onError) {
            Call([&] { onError(message); });
        }
    }

    void OnLost(const std::string& reason, bool allowReconnect) {
        if (state != HubConnectionState::Connected) {
            return;
        }
        connectionId.clear();
        // An empty delay list turns reconnecting off, which also guarantees that element 0 exists
        // where it is read below.
        const bool reconnect = allowReconnect && !options.reconnectDelaysSeconds.empty();
        // Must come before FailPending: a completion that calls Invoke again is then refused at
        // once instead of writing to the lost connection.
        state = reconnect ? HubConnectionState::Reconnecting : HubConnectionState::Disconnected;
        FailPending("the connection was lost: " + reason);
        if (disposed) {
            return;
        }
        if (reconnect) {
            reconnectIndex = 0;
            Log(HubLogLevel::Warning, name + ": connection lost (" + reason + "); reconnecting");
            // Begun before onReconnecting runs, so a callback that closes the connection ends this
            // new attempt and not the lost one.
            BeginAttempt(options.reconnectDelaysSeconds[0]);
            if (onReconnecting) {
                Call([&] { onReconnecting(reason); });
            }
        } else {
            Log(HubLogLevel::Warning, name + ": closed by the server (" + reason + ")");
            if (onClosed) {
                Call([&] { onClosed(reason); });
            }
        }
    }

    void OnMessage(const Wire::HubMessage& message) {
        // Also drops messages that were still queued when BeginClose was called.
        if (state != HubConnectionState::Connected) {
            return;
        }
        switch (message.type) {
            case Wire::MessageType::Invocation:
                Dispatch(message);
                return;
            case Wire::MessageType::Completion: {
                const auto it = pendingInvocations.find(*message.invocationId);
                if (it == pendingInvocations.end()) {
                    Log(HubLogLevel::Warning, name + ": a completion for no pending invocation was dropped");
                    return;
                }
                // Taken out of the map before it is called, so the completion may start new
                // invocations, and a second answer with the same id finds nothing and is only
                // logged.
                HubConnection::Completion completion = std::move(it->second);
                pendingInvocations.erase(it);
                if (message.error) {
                    Call([&] { completion(false, json(*message.error)); });
                } else {
                    // An answer without a result counts as success and passes a null JSON value.
                    Call([&] { completion(true, message.result.value_or(json())); });
                }
                return;
            }
            default:
                Log(HubLogLevel::Warning,
                    name + ": a message of type " + std::to_string(message.rawType) + " was dropped");
                return;
        }
    }

    void Dispatch(const Wire::HubMessage& message) {
        const auto it = handlers.find(message.target);
        if (it == handlers.end() || it->second.empty()) {
            Log(HubLogLevel::Warning, name + ": no handler for \"" + message.target + "\"; the message was dropped");
            return;
        }
        // A snapshot: handlers may add or remove handlers (or destroy the connection) while called.
        const std::vector<HandlerEntry> snapshot = it->second;
        for (const HandlerEntry& entry : snapshot) {
            if (disposed) {
                return;
            }
            // Skips a handler that an earlier one has removed during this same message: with
            // handlers 1, 2 and 3, if 1 takes off 2, then 1 and 3 run. Handlers added meanwhile
            // are not in the snapshot and wait for the next message.
            if (!IsRegistered(message.target, entry.token)) {
                continue;
            }
            Call([&] { entry.handler(message.arguments); });
        }
    }

    bool IsRegistered(const std::string& target, uint64_t token) const {
        // Looks the target up afresh because a handler may have erased its whole entry, which
        // would leave an iterator from Dispatch invalid.
        const auto it = handlers.find(target);
        if (it == handlers.end()) {
            return false;
        }
        return std::any_of(it->second.begin(), it->second.end(),
                           [token](const HandlerEntry& entry) { return entry.token == token; });
    }
};

}  // namespace Detail

HubConnection::HubConnection(HubNetwork& network, HubConnectionOptions options)
    : core(std::make_shared<Detail::ConnectionCore>(network, std::move(options))) {
    core->MakeTransport();
}

// Runs no callbacks: pending completions are discarded uncalled. The flag is set first for the
// case that this runs inside a callback, where the core lives on until the caller unwinds.
HubConnection::~HubConnection() {
    core->disposed = true;
    core->transport->Shutdown();
    core->pendingInvocations.clear();
}

// True means only that an attempt has begun; its result comes later through onConnected or
// onError. Works again after a failure or a finished close, but not while a close is still under
// way.
bool HubConnection::Start() {
    if (core->state != HubConnectionState::Disconnected) {
        return false;
    }
    if (!core->urlValid) {
        core->Log(HubLogLevel::Error, core->name + ": the address is not an http(s) address; not started");
        return false;
    }
    core->state = HubConnectionState::Connecting;
    core->reconnectIndex = 0;
    core->BeginAttempt(0.0);
    return true;
}

// Returns before the connection is closed: the state stays Disconnecting until the transport's
// Ended event arrives, and only then does onClosed run. Pending completions, however, fail inside
// this call. Also ends a start or a reconnection in progress.
void HubConnection::BeginClose() {
    if (core->state == HubConnectionState::Disconnected || core->state == HubConnectionState::Disconnecting) {
        return;
    }
    core->state = HubConnectionState::Disconnecting;
    core->connectionId.clear();
    core->transport->End(core->attempt);
    // A completion may destroy this HubConnection, so the core is held here while FailPending
    // still runs on it.
    const auto keep = core;
    core->FailPending("the connection is closing");
}

HubConnectionState HubConnection::State() const {
    return core->state;
}

std::string HubConnection::ConnectionId() const {
    return core->state == HubConnectionState::Connected ? core->connectionId : std::string();
}

std::string HubConnection::Describe() const {
    return core->name;
}

const HubConnectionOptions& HubConnection::Options() const {
    return core->options;
}

// Handlers of one target add up and run in the order they were added; registering the same one
// twice makes it run twice under two tokens.
uint64_t HubConnection::On(const std::string& target, Handler handler) {
    if (target.empty() || !handler) {
        return 0;
    }
    const uint64_t token = core->nextToken++;
    core->handlers[target].push_back({token, std::move(handler)});
    return token;
}

uint64_t HubConnection::OnStrings(const std::string& target, StringHandler handler) {
    // Checked here because the lambda passed to On below is never empty, so On could not notice
    // the missing handler. An empty target is still left to On.
    if (!handler) {
        return 0;
    }
    // The lambda is stored in the core's own handler map; a strong reference in it would form a
    // cycle and keep the core alive forever.
    std::weak_ptr<Detail::ConnectionCore> weak = core;
    return On(target, [weak, target, handler = std::move(handler)](const Arguments& arguments) {
        // Exactly two strings are required: one argument, three, or a string and a number are all
        // logged and dropped.
        if (arguments.size() != 2 || !arguments[0].is_string() || !arguments[1].is_string()) {
            if (auto self = weak.lock()) {
                self->Log(HubLogLevel::Warning, self->name + ": \"" + target +
                                                    "\" needs two string arguments; the message was dropped");
            }
            return;
        }
        handler(arguments[0].get<std::string>(), arguments[1].get<std::string>());
    });
}

// Tokens are unique across targets, so the first match is the only one. An unknown token, 0
// included, changes nothing.
void HubConnection::Off(uint64_t token) {
    for (auto it = core->handlers.begin(); it != core->handlers.end(); ++it) {
        auto& list = it->second;
        const auto found = std::find_if(list.begin(), list.end(),
                                        [token](const Detail::ConnectionCore::HandlerEntry& e) { return e.token == token; });
        if (found != list.end()) {
            list.erase(found);
            if (list.empty()) {
                // Leaves `it` invalid, so the function must return without advancing the loop.
                core->handlers.erase(it);
            }
            return;
        }
    }
}

void HubConnection::Remove(const std::string& target) {
    core->handlers.erase(target);
}

bool HubConnection::HasHandlers(const std::string& target) const {
    const auto it = core->handlers.find(target);
    return it != core->handlers.end() && !it->second.empty();
}

void HubConnection::Invoke(const std::string& target, const std::vector<std::string>& arguments,
                           Completion completion) {
    if (core->state != HubConnectionState::Connected) {
        if (completion) {
            // Here the completion runs inside Invoke, before it returns, and may destroy the
            // connection; the copy keeps the core alive for the call.
            const auto keep = core;
            core->Call([&] { completion(false, json("the connection is not connected")); });
        }
        return;
    }
    std::optional<std::string> id;
    if (completion) {
        // The id is what lets OnMessage match the answer to its completion, so without a
        // completion none is sent and the call equals Send. The counter is not reset on
        // reconnecting, so an id is not used twice by one connection.
        id = std::to_string(core->nextInvocationId++);
        core->pendingInvocations.emplace(*id, std::move(completion));
    }
    core->transport->Write(core->attempt,
                           Wire::Encode(Wire::HubMessage::Invocation(target, json(arguments), std::move(id))));
}

// True means the message was handed to the transport, not that the server received it.
bool HubConnection::Send(const std::string& target, const std::vector<std::string>& arguments) {
    if (core->state != HubConnectionState::Connected) {
        return false;
    }
    core->transport->Write(core->attempt, Wire::Encode(Wire::HubMessage::Invocation(target, json(arguments))));
    return true;
}

// Unlike On, each of these setters holds a single handler: a new one replaces the old, and an
// empty one turns the notification off.
void HubConnection::SetOnConnected(std::function<void()> handler) {
    core->onConnected = std::move(handler);
}
void HubConnection::SetOnReconnecting(std::function<void(const std::string&)> handler) {
    core->onReconnecting = std::move(handler);
}
void HubConnection::SetOnReconnected(std::function<void(const std::string&)> handler) {
    core->onReconnected = std::move(handler);
}
void HubConnection::SetOnClosed(std::function<void(const std::string&)> handler) {
    core->onClosed = std::move(handler);
}
void HubConnection::SetOnError(std::function<void(const std::string&)> handler) {
    core->onError = std::move(handler);
}

}  // namespace Korvel::Platform::Hub
