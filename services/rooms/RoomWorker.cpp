/*
 * Runs the connections of one transport and carries their requests into rooms that other workers
 * may share. Each Poll takes the mail of other workers, handles the transport's events, runs the
 * timers, then sends and disconnects what is left over. A connection goes from handshaking to
 * welcomed and from there into a room; Forget gives back what it counted for. While the worker
 * holds a room's lock it is also the room's outbox: local peers are sent to directly, others
 * through their worker's mailbox. Posted mail goes out before the worker's own messages, which
 * keeps each room's order.
 */
#include "services/rooms/RoomWorker.h"

#include <algorithm>

#include "platform/rooms/wire/Codec.h"

namespace Korvel::Services::Rooms {

using namespace Korvel::Platform::Rooms;

namespace {

// The newline keeps the two parts apart: app "a" with room "bc" and app "ab" with room "c" would
// otherwise share one key.
std::string RoomKey(const std::string& appId, const std::string& name) {
    return appId + '\n' + name;
}

}  // namespace

RoomWorker::RoomWorker(RoomHub& hub, std::size_t index, Transport& transport)
    : hub(hub), settings(hub.Settings()), index(index), transport(transport), byWorker(hub.WorkerCount()) {
    // The transport gets the longer of the two time-outs plus a margin: 10 s and 5 s give 10000 ms
    // and the margin. The cap of 1e9 keeps the cast within a 32-bit int.
    const double longest = std::max(settings.peerTimeoutSeconds, settings.helloTimeoutSeconds);
    transport.SetPeerTimeout(static_cast<int>(std::min(longest * 1000.0, 1e9)) + kTransportTimeoutMarginMs);
}

RoomWorker::~RoomWorker() {
    Stop();
}

void RoomWorker::Start() {
    running = true;
}

void RoomWorker::Stop() {
    if (!running) {
        return;
    }
    // The ids are copied because Forget erases from peers, which would break a loop over it. Rooms
    // are not told that their players go; the server clears all rooms afterwards.
    std::vector<PeerId> ids;
    for (const auto& [id, peer] : peers) {
        ids.push_back(id);
    }
    for (PeerId id : ids) {
        SendLocal(id, Msg::Closing{DisconnectCause::DisconnectByServer, "the server is stopping"});
        transport.Disconnect(id);
        Forget(id);
    }
    transport.Flush();
    createdRooms.clear();
    running = false;
}

void RoomWorker::Poll() {
    if (!running) {
        return;
    }
    // Taken before the events so that a peer another worker has closed is out of its room before
    // its own messages are handled.
    TakePosted();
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
    DeliverPosted();
}

void RoomWorker::DeliverPosted() {
    if (!running) {
        return;
    }
    // The Closing messages are among the posted mail, so they must be sent before the connections
    // they belong to are ended.
    SendPosted();
    for (PeerId id : closedByOthers) {
        transport.Disconnect(id);
        Forget(id);
    }
    closedByOthers.clear();
    transport.Flush();
}

void RoomWorker::TakePosted() {
    if (!hub.MailboxOf(index).Take(mail)) {
        return;
    }
    for (Mail& m : mail) {
        if (m.kind == Mail::Kind::Close) {
            // The room has removed the player already; its Closing goes out with the message.
            for (PeerId id : m.peers) {
                if (auto it = peers.find(id); it != peers.end()) {
                    it->second.room.reset();
                    closedByOthers.push_back(id);
                }
            }
        }
        // Appended, not sent: the mail waits in held until SendPosted, while the effect of a close
        // on the peer's room is immediate. Mail from an earlier call may still be waiting here, so
        // the order of posting is kept.
        held.push_back(std::move(m));
    }
    mail.clear();
}

// Runs before each send of this worker. Other workers post a room's messages under its lock, so
// once this worker holds that lock their mail is already in the inbox and goes out ahead of what
// the room sends now. The posting worker has counted these messages, so messagesOut is left alone.
void RoomWorker::SendPosted() {
    TakePosted();
    for (const Mail& m : held) {
        if (m.peers.size() == 1) {
            transport.Send(m.peers.front(), m.channel, *m.bytes);
        } else {
            transport.Broadcast(m.peers, m.channel, *m.bytes);
        }
    }
    held.clear();
}

void RoomWorker::OnConnected(PeerId id) {
    const double now = hub.Now();
    const std::uint64_t source = transport.SourceOf(id);
    if (!hub.AdmitHandshake(source)) {
        ++stats.refusedHandshakes;
        // At most one warning a second, however many connections are refused; the counter above
        // still takes each of them.
        if (now - lastHandshakeWarning >= 1.0) {
            lastHandshakeWarning = now;
            WriteLog(settings.log, LogLevel::Warning,
                     "refused connection " + std::to_string(id) + ": too many handshakes in progress from its address");
        }
        // A refused connection gets no entry in peers, so Forget will not release a handshake that
        // was never admitted, and later events for this id are ignored.
        SendLocal(id, Msg::Closing{DisconnectCause::MaxCcuReached, "too many connections in progress"});
        transport.Disconnect(id);
        return;
    }
    Peer& peer = peers[id];
    peer.id = id;
    peer.source = source;
    peer.handshaking = true;
    peer.connectedAt = peer.lastHeard = now;
}

// Gives back the counts the connection holds and erases it, so references to its Peer are dead
// afterwards. It does not leave the room; that must have happened before. An unknown id is
// ignored, so a second call releases nothing twice.
void RoomWorker::Forget(PeerId id) {
    auto it = peers.find(id);
    if (it == peers.end()) {
        return;
    }
    if (it->second.handshaking) {
        hub.ReleaseHandshake(it->second.source);
    }
    if (it->second.welcomed) {
        hub.ReleaseWelcome();
    }
    peers.erase(it);
}

void RoomWorker::OnDisconnected(PeerId id) {
    auto it = peers.find(id);
    // Already forgotten when this worker ended the connection itself.
    if (it == peers.end()) {
        return;
    }
    LeaveRoom(it->second, false);  // a dropped player stays inactive for the room's time-to-live
    Forget(id);
}

void RoomWorker::OnReceived(PeerId id, Channel channel, const std::vector<std::uint8_t>& bytes) {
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
        // Left for good, so no inactive place is kept for this player. This has to come before
        // CloseLocal, which erases the peer without telling the room.
        LeaveRoom(peer, true);
        CloseLocal(id, DisconnectCause::Exception, "malformed message");
        return;
    }
    // Set only after a successful decode, so a malformed message never extends the time-out.
    peer.lastHeard = hub.Now();
    const Message& message = *decoded.message;
    const MessageType type = TypeOf(message);
    if (!peer.welcomed) {
        if (type != MessageType::Hello) {
            WriteLog(settings.log, LogLevel::Warning, "connection " + std::to_string(id) + " spoke before Hello");
            CloseLocal(id, DisconnectCause::Exception, "Hello expected");
            return;
        }
        OnHello(peer, std::get<Msg::Hello>(message));
        return;
    }
    switch (type) {
        case MessageType::Hello:
            return Refuse(GlobalPeer(id, index), type, ErrorCode::NotAllowedInState, "already connected");
        case MessageType::Ping:
            return SendLocal(id, Msg::Pong{std::get<Msg::Ping>(message).clientTime, hub.ServerTime()});
        case MessageType::JoinLobby:
            peer.inLobby = true;
            return SendLocal(id, Msg::LobbyJoined{});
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
    if (!peer.room) {
        // A Stream outside a room is dropped without an answer; other requests get a refusal.
        if (type != MessageType::Stream) {
            Refuse(GlobalPeer(id, index), type, ErrorCode::NotAllowedInState, "not in a room");
        }
        return;
    }
    const std::shared_ptr<RoomSlot> slot = peer.room;  // a close-connection below may end other peers, not this one
    bool empty = false;
    {
        std::lock_guard lock(slot->mutex);
        // Another worker may have used the room last. The outbox decides by its own index which
        // peers are local, so it must be the worker that holds the lock now.
        slot->room->SetOutbox(*this);
        slot->room->Handle(peer.actor, message);
        empty = slot->room->Empty();
    }
    // Done after the lock is released: RemoveIfEmpty takes the directory lock and then this same
    // mutex, so calling it inside the block would deadlock.
    if (empty) {
        hub.RemoveIfEmpty(slot);
    }
}

// Checks version, app id and capacity in that order, so a Hello refused for the first two never
// takes a connection slot. CloseLocal erases the peer, which is why each refusal returns at once.
// On success the connection swaps its handshake count for a welcome count, and the two flags
// change with them so that Forget releases the right one.
void RoomWorker::OnHello(Peer& peer, const Msg::Hello& hello) {
    const PeerId id = peer.id;
    if (hello.version != kProtocolVersion) {
        return CloseLocal(
            id, DisconnectCause::Exception,
            "protocol version " + std::to_string(hello.version) + " is not " + std::to_string(kProtocolVersion));
    }
    if (std::find(settings.appIds.begin(), settings.appIds.end(), hello.appId) == settings.appIds.end()) {
        WriteLog(settings.log, LogLevel::Warning, "refused connection " + std::to_string(id) + ": unknown app id");
        return CloseLocal(id, DisconnectCause::InvalidAppId, "unknown application id");
    }
    if (!hub.AdmitWelcome()) {
        return CloseLocal(id, DisconnectCause::MaxCcuReached, "too many connections");
    }
    peer.welcomed = true;
    peer.handshaking = false;
    hub.ReleaseHandshake(peer.source);
    peer.appId = hello.appId;
    peer.userId = hello.userId;
    SendLocal(id, Msg::Welcome{hub.ServerTime()});
}

void RoomWorker::OnCreateOrJoin(Peer& peer, MessageType op, const std::string& name, const RoomOptions* options) {
    const PeerId self = GlobalPeer(peer.id, index);
    if (peer.room) {
        return Refuse(self, op, ErrorCode::NotAllowedInState, "already in a room");
    }
    // FindOrCreate fills this with the room's lock, which then stays held until the method
    // returns. What CanJoin answers is therefore still true when Join runs.
    std::unique_lock<std::mutex> lock;
    const RoomHub::Found found = hub.FindOrCreate(
        RoomKey(peer.appId, name), op != MessageType::JoinRoom,
        [&] {
            // options is null for JoinRoom, but this runs only when creating is allowed, which
            // JoinRoom rules out.
            return std::make_unique<Room>(name, *options, settings.roomLimits, static_cast<RoomOutbox&>(*this),
                                          settings.log);
        },
        lock);
    if (op == MessageType::CreateRoom && found.existed) {
        lock.unlock();
        return Refuse(self, op, ErrorCode::RoomExists, "a room with that name exists");
    }
    if (op == MessageType::JoinRoom && !found.existed) {
        return Refuse(self, op, ErrorCode::RoomMissing, "no room with that name");
    }
    if (found.full) {
        return Refuse(self, op, ErrorCode::InvalidRequest, "too many rooms");
    }
    if (found.created) {
        // The creating worker looks after the room's expiry in RunTimers, even when its members
        // sit on other workers.
        createdRooms.push_back(found.slot);
    }
    Room& room = *found.slot->room;
    room.SetOutbox(*this);
    // A new room that refuses its own creator has no players; RunTimers finds it empty and removes
    // it.
    if (const ErrorCode code = room.CanJoin(peer.userId); code != ErrorCode::Ok) {
        return Refuse(self, op, code, std::string("cannot join: ") + ToString(code));
    }
    peer.inLobby = false;
    peer.room = found.slot;
    peer.actor = room.Join(self, peer.userId, found.created, hub.ServerTime());
}

void RoomWorker::OnLeaveRoom(Peer& peer) {
    if (!peer.room) {
        return Refuse(GlobalPeer(peer.id, index), MessageType::LeaveRoom, ErrorCode::NotAllowedInState,
                      "not in a room");
    }
    LeaveRoom(peer, true);
    SendLocal(peer.id, Msg::RoomLeft{});
}

void RoomWorker::LeaveRoom(Peer& peer, bool forGood) {
    if (!peer.room) {
        return;
    }
    const std::shared_ptr<RoomSlot> slot = std::move(peer.room);
    peer.room.reset();
    bool empty = false;
    {
        std::lock_guard lock(slot->mutex);
        slot->room->SetOutbox(*this);
        slot->room->Leave(peer.actor, forGood, hub.Now());
        empty = slot->room->Empty();
    }
    peer.actor = 0;
    if (empty) {
        hub.RemoveIfEmpty(slot);
    }
}

void RoomWorker::RunTimers() {
    // A negative lastTimerRun lets the first call through.
    const double now = hub.Now();
    // A hundred times a second is fine-grained enough for time-to-live and time-outs, and keeps Poll cheap.
    if (lastTimerRun >= 0 && now - lastTimerRun < 0.01) {
        return;
    }
    lastTimerRun = now;
    // Collected first because Forget erases from peers. With a limit of 10 s, a peer last heard at
    // 100.0 is late from 110.0 on.
    std::vector<PeerId> late;
    for (const auto& [id, peer] : peers) {
        const double limit = peer.welcomed ? settings.peerTimeoutSeconds : settings.helloTimeoutSeconds;
        if (now - peer.lastHeard >= limit) {
            late.push_back(id);
        }
    }
    for (PeerId id : late) {
        WriteLog(settings.log, LogLevel::Info, "connection " + std::to_string(id) + " timed out");
        LeaveRoom(peers.find(id)->second, false);
        SendLocal(id, Msg::Closing{DisconnectCause::ServerTimeout, "no traffic"});
        transport.Disconnect(id);
        Forget(id);
    }
    for (auto it = createdRooms.begin(); it != createdRooms.end();) {
        const std::shared_ptr<RoomSlot>& slot = *it;
        bool empty = false;
        bool removed = false;
        {
            std::lock_guard lock(slot->mutex);
            // Another worker may have removed the room since the last run; it is then only dropped
            // from this list.
            removed = slot->removed;
            if (!removed) {
                slot->room->SetOutbox(*this);
                slot->room->ExpireInactive(now);
                empty = slot->room->Empty();
            }
        }
        if (empty) {
            hub.RemoveIfEmpty(slot);
            removed = true;
        }
        it = removed ? createdRooms.erase(it) : std::next(it);
    }
}

// For this worker's own peers, by transport id. A message counts as sent only when the transport
// takes it.
void RoomWorker::SendLocal(PeerId id, const Message& message) {
    SendPosted();  // what other workers posted for this peer was made first
    if (transport.Send(id, ChannelOf(TypeOf(message)), Encode(message))) {
        ++stats.messagesOut;
    }
}

// Takes a server-wide id. Id 82 is worker 2 (82 & 15) and transport id 5 (82 >> 4): worker 2 sends
// it directly, any other worker posts it to worker 2's mailbox. The bytes are copied for the mail
// because the caller's buffer need not live until it is sent.
void RoomWorker::SendBytes(PeerId peer, Channel channel, const std::vector<std::uint8_t>& bytes) {
    const std::size_t worker = WorkerOf(peer);
    if (worker == index) {
        SendPosted();
        if (transport.Send(LocalPeer(peer), channel, bytes)) {
            ++stats.messagesOut;
        }
        return;
    }
    Mail m;
    m.peers.push_back(LocalPeer(peer));
    m.channel = channel;
    m.bytes = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    hub.MailboxOf(worker).Post(std::move(m));
    ++stats.messagesOut;
}

// Sorts the peers by worker, then makes one transport broadcast or one mail for each worker that
// has some. On worker 2, ids 82, 98 and 33 become a direct broadcast to 5 and 6 and a mail to
// worker 1 for its peer 2, and messagesOut grows by 3. Here peers is the parameter, not the
// worker's own connections.
void RoomWorker::BroadcastBytes(std::span<const PeerId> peers, Channel channel,
                                const std::vector<std::uint8_t>& bytes) {
    for (auto& list : byWorker) {
        list.clear();
    }
    for (PeerId peer : peers) {
        byWorker[WorkerOf(peer)].push_back(LocalPeer(peer));
    }
    std::shared_ptr<const std::vector<std::uint8_t>> shared;
    for (std::size_t w = 0; w < byWorker.size(); ++w) {
        if (byWorker[w].empty()) {
            continue;
        }
        if (w == index) {
            SendPosted();
            transport.Broadcast(byWorker[w], channel, bytes);
            continue;
        }
        // Copied at most once, and not at all when every recipient is local; the mails share the
        // one copy.
        if (!shared) {
            shared = std::make_shared<const std::vector<std::uint8_t>>(bytes);
        }
        Mail m;
        m.peers = byWorker[w];
        m.channel = channel;
        m.bytes = shared;
        hub.MailboxOf(w).Post(std::move(m));
    }
    stats.messagesOut += peers.size();
}

// Takes a server-wide id, since a room may refuse a member it knows only by that; the worker's own
// handlers convert with GlobalPeer first.
void RoomWorker::Refuse(PeerId peer, MessageType operation, ErrorCode code, const std::string& message) {
    ++stats.refusedRequests;
    WriteLog(settings.log, LogLevel::Info,
             std::string("refused ") + ToString(operation) + " from connection " + std::to_string(LocalPeer(peer)) +
                 ": " + message);
    const Message failed = Msg::OperationFailed{operation, code, message};
    SendBytes(peer, ChannelOf(TypeOf(failed)), Encode(failed));
}

void RoomWorker::Close(PeerId peer, DisconnectCause cause, const std::string& message) {
    const std::size_t worker = WorkerOf(peer);
    if (worker == index) {
        if (auto it = peers.find(LocalPeer(peer)); it != peers.end()) {
            it->second.room.reset();  // the room has removed the player already
        }
        return CloseLocal(LocalPeer(peer), cause, message);
    }
    // The connection belongs to another worker's transport, so the encoded Closing travels as a
    // Close mail; that worker clears the peer's room, sends the bytes and then disconnects.
    const Message closing = Msg::Closing{cause, message};
    Mail m;
    m.kind = Mail::Kind::Close;
    m.peers.push_back(LocalPeer(peer));
    m.channel = ChannelOf(TypeOf(closing));
    m.bytes = std::make_shared<const std::vector<std::uint8_t>>(Encode(closing));
    hub.MailboxOf(worker).Post(std::move(m));
}

// Ends one of this worker's own connections: Closing first, while the transport can still send it,
// then the disconnect, then the counts. The caller must have dealt with the room, and must not
// touch the Peer afterwards.
void RoomWorker::CloseLocal(PeerId id, DisconnectCause cause, const std::string& message) {
    if (peers.find(id) == peers.end()) {
        return;
    }
    SendLocal(id, Msg::Closing{cause, message});
    transport.Disconnect(id);
    Forget(id);
}

}  // namespace Korvel::Services::Rooms
