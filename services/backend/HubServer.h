#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/BackendSettings.h"
#include "services/backend/HubSettings.h"
#include "services/backend/MatchmakingPush.h"

namespace Korvel::Services::Backend {

struct HubState;

// The push hub on the backend's port: the SignalR hub protocol with JSON encoding over WebSockets. The HTTP
// session hands over every request the hub claims (negotiate and the WebSocket upgrade); the hub answers
// negotiate with a connection id and a single-use token, upgrades a request that presents a live token, takes the
// handshake, pings, closes connections that fall silent, and keeps groups of connections. Each player's latest
// connection is the one member of the player's group, which is where the match queue's pushes go: the hub is the
// backend's MatchmakingPush.
//
// Every piece of hub state lives on one strand of the backend's I/O context; the members below may be called from
// any thread (they post to the strand) unless they say otherwise. Methods that wait for an answer must not be
// called on the I/O threads.
class HubServer final : public MatchmakingPush {
public:
    using Logger = std::function<void(BackendLogLevel, std::string_view)>;
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    HubServer(boost::asio::io_context& io, HubSettings settings, Logger logger);
    ~HubServer() override;
    HubServer(const HubServer&) = delete;
    HubServer& operator=(const HubServer&) = delete;

    // True for the hub's own paths: /<hub>, /<hub>/negotiate (with any query).
    bool Claims(std::string_view target) const;
    // Takes over a connection whose request the hub claims: the socket is the hub's from here on.
    void TakeOver(boost::asio::ip::tcp::socket socket, Request request);

    // Whether a connection with this id has completed its handshake and is still open.
    bool IsConnected(const std::string& connectionId) const;
    size_t ConnectionCount() const;
    std::vector<std::string> ConnectionIds() const;

    // Makes the connection the one member of the player's group (a new connection replaces the old one). Nothing
    // when the connection is not open by the time the strand runs it.
    void JoinPlayerGroup(const std::string& playerId, const std::string& connectionId);
    void AddToGroup(const std::string& group, const std::string& connectionId);
    void RemoveFromGroup(const std::string& group, const std::string& connectionId);
    // Invokes `target` with `arguments` (a JSON array) on every member of the group.
    void SendToGroup(const std::string& group, const std::string& target, nlohmann::json arguments);
    // "MATCH_MAKING" [player id, room id] to each member's player group; to the connection the backend remembers
    // for a player whose group is empty when that connection is open.
    void PushMatchGroup(const MatchGroup& group) override;
    static std::string PlayerGroup(const std::string& playerId) { return "player:" + playerId; }

    // Waits for the strand: the members of a group.
    std::vector<std::string> GroupMembers(const std::string& group) const;

    // Fault injection for tests: close connections with a close message (allowing reconnection or not), refuse
    // negotiates with 503, stop pinging (so clients' server time-outs fire).
    void CloseConnection(const std::string& connectionId, const std::string& error, bool allowReconnect);
    void CloseAll(const std::string& error, bool allowReconnect);
    void SetRefuseNegotiate(bool refuse);
    void SetSilent(bool silent);

private:
    std::shared_ptr<HubState> state;
};

}  // namespace Korvel::Services::Backend
