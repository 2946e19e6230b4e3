/*
 * Implements the hub's public face as a thin layer over a shared HubState. Operations that touch
 * groups or sessions are posted to the state's strand, where they run one at a time and in posting
 * order for a given caller, so no lock is needed there. Each posted closure holds its own shared
 * pointer to the state, which keeps it alive even if the HubServer is destroyed first. Connection
 * queries read a mirror under a mutex instead and answer at once.
 */
#include "services/backend/HubServer.h"

#include <boost/asio/post.hpp>
#include <future>

#include "services/backend/HubSession.h"
#include "services/backend/MatchmakingPush.h"

namespace Korvel::Services::Backend {

namespace asio = boost::asio;
namespace Wire = Platform::Hub::Wire;
using nlohmann::json;

HubServer::HubServer(asio::io_context& io, HubSettings settings, Logger logger)
    : state(std::make_shared<HubState>(io, std::move(settings), std::move(logger))) {}

HubServer::~HubServer() = default;

// Compares whole paths, so a longer path that merely starts with the hub's name is left to the
// HTTP router.
bool HubServer::Claims(std::string_view target) const {
    const std::string_view path = target.substr(0, target.find('?'));
    const std::string hubPath = "/" + state->settings.hubName;
    return path == hubPath || path == hubPath + "/negotiate";
}

void HubServer::TakeOver(asio::ip::tcp::socket socket, Request request) {
    // The socket moves onto the hub's strand, so that every handler of the connection runs there.
    boost::system::error_code ec;
    // Read before the release, since the old socket no longer has a local endpoint afterwards and
    // assign needs the protocol.
    const auto protocol = socket.local_endpoint(ec).protocol();
    if (ec) {
        return;
    }
    const auto handle = socket.release(ec);
    if (ec) {
        return;
    }
    asio::ip::tcp::socket onStrand(state->strand);
    onStrand.assign(protocol, handle, ec);
    if (ec) {
        return;
    }
    // The lambda is mutable so that the socket and request can be moved on to the session, which
    // is created on the strand.
    asio::post(state->strand, [hub = state, socket = std::move(onStrand), request = std::move(request)]() mutable {
        std::make_shared<HubSession>(hub, std::move(socket))->Serve(std::move(request));
    });
}

bool HubServer::IsConnected(const std::string& connectionId) const {
    // The mirror lets any thread ask without waiting for the strand; the answer may be outdated as
    // soon as the lock is released.
    const std::lock_guard lock(state->mirrorMutex);
    return state->connectedMirror.contains(connectionId);
}

size_t HubServer::ConnectionCount() const {
    const std::lock_guard lock(state->mirrorMutex);
    return state->connectedMirror.size();
}

std::vector<std::string> HubServer::ConnectionIds() const {
    const std::lock_guard lock(state->mirrorMutex);
    return {state->connectedMirror.begin(), state->connectedMirror.end()};
}

void HubServer::JoinPlayerGroup(const std::string& playerId, const std::string& connectionId) {
    asio::post(state->strand, [hub = state, playerId, connectionId] {
        // Checked when the strand gets here, not when the caller asked, as the connection may have
        // closed in between.
        if (!hub->Find(connectionId)) {
            return;
        }
        const std::string group = PlayerGroup(playerId);
        // One connection per player: the newest replaces the others, and a connection speaks for one player.
        if (const auto it = hub->groups.find(group); it != hub->groups.end()) {
            // Walks a copy, so that a Leave which alters the group cannot invalidate the
            // iteration.
            for (const std::string& old : std::set<std::string>(it->second)) {
                if (old != connectionId) {
                    hub->Leave(group, old);
                }
            }
        }
        // When a connection of player A now speaks for B, it leaves "player:A" first; otherwise
        // A's pushes would still reach it.
        if (const auto previous = hub->playerOfConnection.find(connectionId);
            previous != hub->playerOfConnection.end() && previous->second != playerId) {
            hub->Leave(PlayerGroup(previous->second), connectionId);
        }
        hub->playerOfConnection[connectionId] = playerId;
        hub->Join(group, connectionId);
    });
}

void HubServer::AddToGroup(const std::string& group, const std::string& connectionId) {
    asio::post(state->strand, [hub = state, group, connectionId] { hub->Join(group, connectionId); });
}

void HubServer::RemoveFromGroup(const std::string& group, const std::string& connectionId) {
    asio::post(state->strand, [hub = state, group, connectionId] { hub->Leave(group, connectionId); });
}

void HubServer::SendToGroup(const std::string& group, const std::string& target, json arguments) {
    // Encoded once on the calling thread, so all members receive the same record and the strand
    // only sends.
    std::string record = Wire::Encode(Wire::HubMessage::Invocation(target, std::move(arguments)));
    asio::post(state->strand, [hub = state, group, record = std::move(record)] { hub->Send(group, record); });
}

void HubServer::PushMatchGroup(const MatchGroup& group) {
    asio::post(state->strand, [hub = state, group] {
        // Encoded anew for each player, because the arguments carry that player's own id.
        for (size_t i = 0; i < group.playerIds.size(); ++i) {
            const std::string& player = group.playerIds[i];
            const std::string record =
                Wire::Encode(Wire::HubMessage::Invocation("MATCH_MAKING", json::array({player, group.roomId})));
            const std::string name = PlayerGroup(player);
            if (const auto it = hub->groups.find(name); it != hub->groups.end() && !it->second.empty()) {
                hub->Send(name, record);
                continue;
            }
            // connectionIds may be shorter than playerIds; a player without an entry counts as
            // having no remembered connection.
            const std::string remembered = i < group.connectionIds.size() ? group.connectionIds[i] : std::string();
            if (const std::shared_ptr<HubSession> session = remembered.empty() ? nullptr : hub->Find(remembered)) {
                session->Enqueue(record);
            } else {
                hub->Log(BackendLogLevel::Warning,
                         "hub: player " + player + " has no open connection for room " + group.roomId);
            }
        }
    });
}

// The lambda may hold `members` by reference because get() keeps this frame alive until the value
// is set. Called from a thread the strand needs, the wait could block the very work it waits for.
std::vector<std::string> HubServer::GroupMembers(const std::string& group) const {
    std::promise<std::vector<std::string>> members;
    asio::post(state->strand, [hub = state, group, &members] {
        const auto it = hub->groups.find(group);
        members.set_value(it == hub->groups.end() ? std::vector<std::string>()
                                                  : std::vector<std::string>(it->second.begin(), it->second.end()));
    });
    return members.get_future().get();
}

void HubServer::CloseConnection(const std::string& connectionId, const std::string& error, bool allowReconnect) {
    asio::post(state->strand, [hub = state, connectionId, error, allowReconnect] {
        if (const std::shared_ptr<HubSession> session = hub->Find(connectionId)) {
            // An empty text becomes no error at all, so the session can tell a plain close from
            // one with a reason.
            session->CloseWithError(error.empty() ? std::nullopt : std::optional<std::string>(error), allowReconnect);
        }
    });
}

void HubServer::CloseAll(const std::string& error, bool allowReconnect) {
    asio::post(state->strand, [hub = state, error, allowReconnect] {
        // Strong references are gathered before anything is closed, so that a close which changes
        // `connections` cannot disturb the loop over it. Sessions already gone fail to lock and
        // are skipped.
        std::vector<std::shared_ptr<HubSession>> sessions;
        for (const auto& [id, weak] : hub->connections) {
            if (auto session = weak.lock()) {
                sessions.push_back(std::move(session));
            }
        }
        for (const auto& session : sessions) {
            session->CloseWithError(error.empty() ? std::nullopt : std::optional<std::string>(error), allowReconnect);
        }
    });
}

void HubServer::SetRefuseNegotiate(bool refuse) {
    // Set directly by the calling thread, not posted, so it can take effect ahead of work already
    // queued on the strand.
    state->refuseNegotiate = refuse;
}

void HubServer::SetSilent(bool silent) {
    state->silent = silent;
}

}  // namespace Korvel::Services::Backend
