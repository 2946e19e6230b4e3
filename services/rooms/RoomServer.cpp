#include "services/rooms/RoomServer.h"

#include <algorithm>

#include "platform/rooms/wire/Codec.h"

namespace Korvel::Services::Rooms {

using namespace Korvel::Platform::Rooms;

RoomServer::RoomServer(ServerSettings settings, Transport& transport, std::function<double()> clock)
    : settings(std::move(settings)), transport(transport), clock(std::move(clock)) {
    const double longest = std::max(this->settings.peerTimeoutSeconds, this->settings.helloTimeoutSeconds);
    transport.SetPeerTimeout(static_cast<int>(std::min(longest * 1000.0, 1e9)) + kTransportTimeoutMarginMs);
}

RoomServer::~RoomServer() {
    Stop();
}

void RoomServer::Start() {
    if (running) {
        return;
    }
    running = true;
    epoch = clock();
    WriteLog(settings.log, LogLevel::Info, "room server started");
}

void RoomServer::Stop() {
    if (!running) {
        return;
    }
    std::vector<PeerId> ids;
    for (const auto& [id, peer] : peers) {
        ids.push_back(id);
    }
    for (PeerId id : ids) {
        Send(id, Msg::Closing{DisconnectCause::DisconnectByServer, "the server is stopping"});
        transport.Disconnect(id);
    }
    transport.Flush();
    peers.clear();
    rooms.clear();
    running = false;
    WriteLog(settings.log, LogLevel::Info, "room server stopped");
}

double RoomServer::ServerTime() const {
    return clock() - epoch;
}

const Room* RoomServer::FindRoom(const std::string& appId, const std::string& name) const {
    auto it = rooms.find(RoomKey(appId, name));
    return it == rooms.end() ? nullptr : it->second.get();
}

void RoomServer::Poll() {
    if (!running) {
        return;
    }
    events.clear();
    transport.Poll(events);
    for (auto& event : events) {
        switch (event.type) {
            case TransportEvent::Type::Connected:
                OnConnected(event.peer);
                break;
            case TransportEvent::Type::Disconnected:
                OnDisconnected(event.peer);
                break;
            case TransportEvent::Type::Received:
                OnReceived(event.peer, event.channel, event.payload);
                break;
        }
    }
    RunTimers();
    transport.Flush();
}

void RoomServer::OnConnected(PeerId id) {
    Peer& peer = peers[id];
    peer.id = id;
    peer.connectedAt = peer.lastHeard = clock();
}

void RoomServer::OnDisconnected(PeerId id) {
    auto it = peers.find(id);
    if (it == peers.end()) {
        return;
    }
    LeaveRoom(it->second, false);  // a dropped player stays inactive for the room's time-to-live
    peers.erase(it);
}

void RoomServer::OnReceived(PeerId id, Channel channel, const std::vector<std::uint8_t>& bytes) {
    auto it = peers.find(id);
    if (it == peers.end()) {
        return;  // late traffic of a connection already closed
    }
    Peer& peer = it->second;
    ++stats.messagesIn;
    Decoded decoded = Decode(bytes, Direction::ToServer, channel);
    if (!decoded.message) {
        ++stats.refusedMalformed;
        WriteLog(settings.log, LogLevel::Warning,
                 "refused a malformed message from connection " + std::to_string(id) + ": " + decoded.error);
        LeaveRoom(peer, true);
        Close(id, DisconnectCause::Exception, "malformed message");
        return;
    }
    peer.lastHeard = clock();
    const Message& message = *decoded.message;
    const MessageType type = TypeOf(message);
    if (!peer.welcomed) {
        if (type != MessageType::Hello) {
            WriteLog(settings.log, LogLevel::Warning, "connection " + std::to_string(id) + " spoke before Hello");
            Close(id, DisconnectCause::Exception, "Hello expected");
            return;
        }
        OnHello(peer, std::get<Msg::Hello>(message));
        return;
    }
    switch (type) {
        case MessageType::Hello:
            return Refuse(id, type, ErrorCode::NotAllowedInState, "already connected");
        case MessageType::Ping:
            return Send(id, Msg::Pong{std::get<Msg::Ping>(message).clientTime, ServerTime()});
        case MessageType::JoinLobby:
            peer.inLobby = true;
            return Send(id, Msg::LobbyJoined{});
        case MessageType::CreateRoom: {
            const auto& m = std::get<Msg::CreateRoom>(message);
            return OnCreateOrJoin(peer, type, m.name, &m.options);
        }
        case MessageType::JoinRoom:
            return OnCreateOrJoin(peer, type, std::get<Msg::JoinRoom>(message).name, nullptr);
        case MessageType::JoinOrCreateRoom: {
            const auto& m = std::get<Msg::JoinOrCreateRoom>(message);
            return OnCreateOrJoin(peer, type, m.name, &m.options);
        }
        case MessageType::LeaveRoom:
            return OnLeaveRoom(peer);
        default:
            break;
    }
    auto room = peer.roomKey.empty() ? rooms.end() : rooms.find(peer.roomKey);
    if (room == rooms.end()) {
        if (type != MessageType::Stream) {
            Refuse(id, type, ErrorCode::NotAllowedInState, "not in a room");
        }
        return;
    }
    const std::string key = peer.roomKey;
    room->second->Handle(peer.actor, message);
    RemoveRoomIfEmpty(key);  // a close-connection may have emptied it
}

void RoomServer::OnHello(Peer& peer, const Msg::Hello& hello) {
    const PeerId id = peer.id;
    if (hello.version != kProtocolVersion) {
        return Close(
            id, DisconnectCause::Exception,
            "protocol version " + std::to_string(hello.version) + " is not " + std::to_string(kProtocolVersion));
    }
    if (std::find(settings.appIds.begin(), settings.appIds.end(), hello.appId) == settings.appIds.end()) {
        WriteLog(settings.log, LogLevel::Warning, "refused connection " + std::to_string(id) + ": unknown app id");
        return Close(id, DisconnectCause::InvalidAppId, "unknown application id");
    }
    const auto welcomed = std::count_if(peers.begin(), peers.end(), [](const auto& p) { return p.second.welcomed; });
    if (static_cast<std::size_t>(welcomed) >= settings.maxConnections) {
        return Close(id, DisconnectCause::MaxCcuReached, "too many connections");
    }
    peer.welcomed = true;
    peer.appId = hello.appId;
    peer.userId = hello.userId;
    Send(id, Msg::Welcome{ServerTime()});
}

void RoomServer::OnCreateOrJoin(Peer& peer, MessageType op, const std::string& name, const RoomOptions* options) {
    if (!peer.roomKey.empty()) {
        return Refuse(peer.id, op, ErrorCode::NotAllowedInState, "already in a room");
    }
    const std::string key = RoomKey(peer.appId, name);
    auto it = rooms.find(key);
    bool created = false;
    if (op == MessageType::CreateRoom && it != rooms.end()) {
        return Refuse(peer.id, op, ErrorCode::RoomExists, "a room with that name exists");
    }
    if (op == MessageType::JoinRoom && it == rooms.end()) {
        return Refuse(peer.id, op, ErrorCode::RoomMissing, "no room with that name");
    }
    if (it == rooms.end()) {
        if (rooms.size() >= settings.maxRooms) {
            return Refuse(peer.id, op, ErrorCode::InvalidRequest, "too many rooms");
        }
        if (rooms.empty()) {
            epoch = clock();  // no room open: the shared clock restarts so its values stay small
        }
        it = rooms
                 .emplace(key, std::make_unique<Room>(name, *options, settings.roomLimits,
                                                      static_cast<RoomOutbox&>(*this), settings.log))
                 .first;
        created = true;
    }
    Room& room = *it->second;
    if (const ErrorCode code = room.CanJoin(peer.userId); code != ErrorCode::Ok) {
        return Refuse(peer.id, op, code, std::string("cannot join: ") + ToString(code));
    }
    peer.inLobby = false;
    peer.roomKey = key;
    peer.actor = room.Join(peer.id, peer.userId, created, ServerTime());
}

void RoomServer::OnLeaveRoom(Peer& peer) {
    if (peer.roomKey.empty()) {
        return Refuse(peer.id, MessageType::LeaveRoom, ErrorCode::NotAllowedInState, "not in a room");
    }
    LeaveRoom(peer, true);
    Send(peer.id, Msg::RoomLeft{});
}

void RoomServer::LeaveRoom(Peer& peer, bool forGood) {
    if (peer.roomKey.empty()) {
        return;
    }
    const std::string key = peer.roomKey;
    peer.roomKey.clear();
    auto it = rooms.find(key);
    if (it != rooms.end()) {
        it->second->Leave(peer.actor, forGood, clock());
    }
    peer.actor = 0;
    RemoveRoomIfEmpty(key);
}

void RoomServer::RemoveRoomIfEmpty(const std::string& key) {
    auto it = rooms.find(key);
    if (it != rooms.end() && it->second->Empty()) {
        rooms.erase(it);
    }
}

void RoomServer::RunTimers() {
    const double now = clock();
    // A hundred times a second is fine-grained enough for time-to-live and time-outs, and keeps Poll cheap.
    if (lastTimerRun >= 0 && now - lastTimerRun < 0.01) {
        return;
    }
    lastTimerRun = now;
    std::vector<PeerId> late;
    for (const auto& [id, peer] : peers) {
        const double limit = peer.welcomed ? settings.peerTimeoutSeconds : settings.helloTimeoutSeconds;
        if (now - peer.lastHeard >= limit) {
            late.push_back(id);
        }
    }
    for (PeerId id : late) {
        WriteLog(settings.log, LogLevel::Info, "connection " + std::to_string(id) + " timed out");
        auto it = peers.find(id);
        LeaveRoom(it->second, false);
        Send(id, Msg::Closing{DisconnectCause::ServerTimeout, "no traffic"});
        transport.Disconnect(id);
        peers.erase(id);
    }
    for (auto it = rooms.begin(); it != rooms.end();) {
        it->second->ExpireInactive(now);
        it = it->second->Empty() ? rooms.erase(it) : std::next(it);
    }
}

void RoomServer::Send(PeerId peer, const Message& message) {
    SendBytes(peer, ChannelOf(TypeOf(message)), Encode(message));
}

void RoomServer::SendBytes(PeerId peer, Channel channel, const std::vector<std::uint8_t>& bytes) {
    if (transport.Send(peer, channel, bytes)) {
        ++stats.messagesOut;
    }
}

void RoomServer::BroadcastBytes(std::span<const PeerId> peers, Channel channel,
                                const std::vector<std::uint8_t>& bytes) {
    transport.Broadcast(peers, channel, bytes);
    stats.messagesOut += peers.size();
}

void RoomServer::Refuse(PeerId peer, MessageType operation, ErrorCode code, const std::string& message) {
    ++stats.refusedRequests;
    WriteLog(
        settings.log, LogLevel::Info,
        std::string("refused ") + ToString(operation) + " from connection " + std::to_string(peer) + ": " + message);
    Send(peer, Msg::OperationFailed{operation, code, message});
}

void RoomServer::Close(PeerId peer, DisconnectCause cause, const std::string& message) {
    auto it = peers.find(peer);
    if (it == peers.end()) {
        return;
    }
    it->second.roomKey.clear();  // the room (if any) has removed the player already
    Send(peer, Msg::Closing{cause, message});
    transport.Disconnect(peer);
    peers.erase(it);
}

}  // namespace Korvel::Services::Rooms
