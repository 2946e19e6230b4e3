/*
 * Runs the client's end of a room connection. Transport events are decoded under ioMutex and put
 * in a queue, which Pump empties without the lock so that callbacks can call back into the client.
 * While the application is paused a background thread may do the same I/O, but it only fills the
 * queue and leaves the client's state alone. Requests check the state first, send, and then move
 * to a waiting state such as Joining. Objects this client creates or destroys, and its own remote
 * calls, take effect locally at once.
 */
#include "platform/rooms/RoomClient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "platform/rooms/wire/Codec.h"

namespace Korvel::Platform::Rooms {

namespace {

// The id is "user-" plus 24 random hexadecimal digits, 29 characters in all. It is drawn anew for
// each client constructed without a user id, so it does not identify the same user across runs.
std::string RandomUserId() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    std::string id = "user-";
    for (int i = 0; i < 24; ++i) {
        id += "0123456789abcdef"[nibble(device)];
    }
    return id;
}

// The sum is made in long long because a time-out near the int maximum would overflow once the
// margin is added; the result is then capped at that maximum. Zero and negative time-outs count as
// 1 ms.
int TransportTimeoutMs(int disconnectTimeoutMs) {
    const long long total = static_cast<long long>(std::max(1, disconnectTimeoutMs)) + kTransportTimeoutMarginMs;
    return static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
}

}  // namespace

const char* ToString(ClientState state) {
    switch (state) {
        case ClientState::Disconnected:
            return "Disconnected";
        case ClientState::Connecting:
            return "Connecting";
        case ClientState::ConnectedToMaster:
            return "ConnectedToMaster";
        case ClientState::Joining:
            return "Joining";
        case ClientState::InRoom:
            return "InRoom";
        case ClientState::Leaving:
            return "Leaving";
        case ClientState::Disconnecting:
            return "Disconnecting";
    }
    return "?";
}

// The parameters have the same names as the members and are already moved from when the body runs,
// so the body has to go through this-> to reach the live values.
RoomClient::RoomClient(ClientSettings settings, std::unique_ptr<Transport> transport, TimeSource now)
    : settings(std::move(settings)), now(std::move(now)), transport(std::move(transport)) {
    if (this->settings.userId.empty()) {
        this->settings.userId = RandomUserId();
    }
    if (this->transport) {
        this->transport->SetPeerTimeout(TransportTimeoutMs(this->settings.disconnectTimeoutMs));
    }
}

// The thread is joined before ioMutex is taken: it needs that mutex to finish its loop, so joining
// while holding it would deadlock. The flush pushes the disconnect out before the transport is
// destroyed. No callback is raised from here.
RoomClient::~RoomClient() {
    StopKeepAliveThread();
    std::lock_guard lock(ioMutex);
    if (transport && serverPeer != 0) {
        transport->Disconnect(serverPeer);
        transport->Flush();
    }
}

void RoomClient::Log(LogLevel level, const std::string& text) const {
    WriteLog(settings.log, level, text);
}

void RoomClient::AddCallbackTarget(RoomCallbacks* target) {
    // Null and already registered targets are ignored, so a target is never listed twice. Only the
    // pointer is kept: the client does not own the target, which must be removed before it is
    // destroyed.
    if (target && std::find(targets.begin(), targets.end(), target) == targets.end()) {
        targets.push_back(target);
    }
}

void RoomClient::RemoveCallbackTarget(RoomCallbacks* target) {
    std::erase(targets, target);
}

// --- the frame ---------------------------------------------------------------------------------------------------

void RoomClient::Pump() {
    // One reading of the clock serves both the I/O and the stream tick of this run.
    const double t = now();
    {
        std::lock_guard lock(ioMutex);
        ServiceIoLocked(t);
    }
    // A callback may pause the queue; the rest then waits for the next run.
    while (queueRunning) {
        // Each item is taken out under the lock but dispatched without it, since callbacks may
        // call methods that lock ioMutex themselves. An item queued by a callback, such as the one
        // from Disconnect, is handled in this same run unless the queue is paused.
        Incoming item;
        {
            std::lock_guard lock(ioMutex);
            if (incoming.empty()) {
                break;
            }
            item = std::move(incoming.front());
            incoming.pop_front();
        }
        Dispatch(item);
    }
    // Streams are written after the queue has been worked through, so they follow the changes of
    // control just received. The flush comes last to take along what the callbacks and the streams
    // have sent.
    WriteStreams(t);
    std::lock_guard lock(ioMutex);
    if (transport) {
        transport->Flush();
    }
}

// The caller holds ioMutex. Both Pump and KeepAliveTick come through here, possibly on different
// threads, so nothing here raises a callback or changes the client state; results go into the
// queue.
void RoomClient::ServiceIoLocked(double t) {
    if (!transport) {
        return;
    }
    transportEvents.clear();
    transport->Poll(transportEvents);
    for (auto& event : transportEvents) {
        // This also skips the rest of a batch once one of its events has lost the connection,
        // because serverPeer is 0 from then on.
        if (event.peer != serverPeer || serverPeer == 0) {
            continue;  // a connection this client has let go of
        }
        switch (event.type) {
            case TransportEvent::Type::Connected:
                transportUp = true;
                // The silence count starts at the connection, not at the first message. The Hello
                // time is kept so that the Welcome can serve as the first clock sample.
                lastHeard = t;
                helloSentAt = t;
                SendLocked(Msg::Hello{kProtocolVersion, appId, settings.userId, viaNameServer});
                break;
            case TransportEvent::Type::Disconnected:
                // With serverPeer already 0, LoseConnectionLocked skips its own transport
                // disconnect. The cause depends on welcomed, which is read here before that call
                // resets it: a connection lost before the Welcome counts as a failed connect.
                serverPeer = 0;  // the transport has forgotten it already
                LoseConnectionLocked(welcomed ? DisconnectCause::ServerTimeout : DisconnectCause::ExceptionOnConnect);
                break;
            case TransportEvent::Type::Received:
                lastHeard = t;
                OnReceivedLocked(event.payload, event.channel, t);
                break;
        }
    }
    // While the connection is still being set up there is no lastHeard to measure from, so neither
    // the silence check nor the ping applies.
    if (!transportUp) {
        return;
    }
    // The times are in seconds and the setting in milliseconds: with 10000, a silence of 10.5 s
    // gives 10500 and closes the connection. The check follows the poll, so traffic that was
    // waiting since the last run counts before the silence is judged.
    if ((t - lastHeard) * 1000.0 > settings.disconnectTimeoutMs) {
        Log(LogLevel::Warning, "no traffic from the room server for " + std::to_string(settings.disconnectTimeoutMs) +
                                   " ms: disconnecting");
        LoseConnectionLocked(DisconnectCause::ClientTimeout);
        return;
    }
    // Ping often enough that a quiet but healthy connection never reaches the disconnect time-out.
    const double interval = std::min(settings.pingIntervalSeconds, settings.disconnectTimeoutMs / 4000.0);
    if (welcomed && t - lastPing >= interval) {
        lastPing = t;
        SendLocked(Msg::Ping{t});
    }
}

void RoomClient::OnReceivedLocked(const std::vector<std::uint8_t>& bytes, Channel channel, double t) {
    // A message that cannot be decoded is dropped without ending the connection, and it has
    // already counted as traffic in lastHeard.
    Decoded decoded = Decode(bytes, Direction::ToClient, channel);
    if (!decoded.message) {
        Log(LogLevel::Warning, "dropped a malformed message from the room server: " + decoded.error);
        return;
    }
    Message& message = *decoded.message;
    if (auto* pong = std::get_if<Msg::Pong>(&message)) {
        clock.AddSample(pong->clientTime, pong->serverTime, t);
        return;  // the clock is not a callback: it is never held
    }
    if (auto* welcome = std::get_if<Msg::Welcome>(&message)) {
        // This flag belongs to the I/O side and is set at once, so pings run even while the queue
        // is paused. The client state is not changed here; the message itself is queued below.
        welcomed = true;
        // The Hello and its Welcome make one round trip, which gives a clock estimate before the
        // first Pong. The ping sent right after asks for a second sample without waiting for the
        // interval.
        clock.AddSample(helloSentAt, welcome->serverTime, t);
        lastPing = t;
        SendLocked(Msg::Ping{t});
    } else if (auto* joined = std::get_if<Msg::RoomJoined>(&message)) {
        // The server may have restarted its epoch for this room: start the estimate afresh from the snapshot (the
        // clock is monotonic within a room, so this is the moment to move it) and refine it with a ping.
        clock.Rebase(joined->serverTime, t);
        lastPing = t;
        SendLocked(Msg::Ping{t});
    }
    // The generation marks which connection the item came from, so items of an earlier one can be
    // told apart after a new Connect.
    incoming.push_back({generation, std::move(message), DisconnectCause::None});
}

// The caller holds ioMutex. The loss is queued as an item without a message, behind whatever
// arrived before it, so those messages are dispatched first. As this can run on the keep-alive
// thread, the client state is left to the pumping side.
void RoomClient::LoseConnectionLocked(DisconnectCause cause) {
    if (serverPeer != 0) {
        transport->Disconnect(serverPeer);
        transport->Flush();
    }
    serverPeer = 0;
    transportUp = false;
    welcomed = false;
    incoming.push_back({generation, std::nullopt, cause});
}

// True means that the transport took the message, not that the server accepted it; a refusal comes
// back later as a message. The caller holds ioMutex.
bool RoomClient::SendLocked(const Message& message) {
    if (!transport || serverPeer == 0 || !transportUp) {
        return false;
    }
    const MessageType type = TypeOf(message);
    const Channel channel = ChannelOf(type);
    const auto bytes = Encode(message);
    // Refuse here what the server would refuse as malformed (sizes, text), rather than lose the connection.
    if (channel == Channel::Reliable && type != MessageType::Ping) {
        // The encoded bytes are decoded again as the server would read them, which applies the
        // same limits without a second set of checks. Streams and pings go out often and skip this
        // cost.
        Decoded check = Decode(bytes, Direction::ToServer, channel);
        if (!check.message) {
            Log(LogLevel::Error, std::string("not sending ") + ToString(type) + ": " + check.error);
            return false;
        }
    }
    return transport->Send(serverPeer, channel, bytes);
}

bool RoomClient::Send(const Message& message) {
    std::lock_guard lock(ioMutex);
    return SendLocked(message);
}

// Pushes out what the transport still holds without waiting for the end of the next Pump. Nothing
// is received or dispatched here.
void RoomClient::SendOutgoingCommands() {
    std::lock_guard lock(ioMutex);
    if (transport) {
        transport->Flush();
    }
}

// --- connection --------------------------------------------------------------------------------------------------

bool RoomClient::ConnectUsingNameServer(const std::string& id) {
    return Connect(settings.nameServerHost, settings.nameServerPort, id, true);
}

bool RoomClient::ConnectToMaster(const std::string& address, std::uint16_t port, const std::string& id) {
    // Port 0 stands for the default port. The flag passed on ends up in the Hello, which tells the
    // server whether it was reached as a name server.
    return Connect(address, port == 0 ? kDefaultPort : port, id, false);
}

bool RoomClient::Connect(const std::string& host, std::uint16_t port, const std::string& id, bool nameServer) {
    if (state != ClientState::Disconnected) {
        Log(LogLevel::Warning, std::string("connect ignored: the client is ") + ToString(state));
        return false;
    }
    if (host.empty() || id.empty() || id.size() > kMaxAppId) {
        Log(LogLevel::Error, "connect needs an address and an application id");
        return false;
    }
    std::lock_guard lock(ioMutex);
    // A new generation and an empty queue keep messages and losses of the previous connection from
    // reaching the callbacks of this one.
    ++generation;
    incoming.clear();
    appId = id;
    viaNameServer = nameServer;
    welcomed = false;
    transportUp = false;
    serverPeer = transport ? transport->Connect(host, port) : 0;
    state = ClientState::Connecting;
    // Once the arguments are accepted, a failure to start is reported through the queue like any
    // later loss, and Connect still answers true. The caller thus has one place to handle failed
    // connections: the disconnect callback.
    if (serverPeer == 0) {
        Log(LogLevel::Error, "cannot connect to " + host + ":" + std::to_string(port));
        incoming.push_back({generation, std::nullopt, DisconnectCause::ExceptionOnConnect});
    }
    return true;
}

// The connection is closed at once, but its end is reported by the queued item at a later
// dispatch. Until the state is back to Disconnected, a new Connect is refused.
void RoomClient::Disconnect() {
    if (state == ClientState::Disconnected || state == ClientState::Disconnecting) {
        return;
    }
    {
        std::lock_guard lock(ioMutex);
        LoseConnectionLocked(DisconnectCause::DisconnectByClient);
    }
    state = ClientState::Disconnecting;
}

void RoomClient::SetDisconnectTimeoutMs(int milliseconds) {
    std::lock_guard lock(ioMutex);
    settings.disconnectTimeoutMs = std::max(1, milliseconds);
    if (transport) {
        // The transport's limit moves together with the client's own; otherwise a raised time-out
        // could be cut short by the old transport limit.
        transport->SetPeerTimeout(TransportTimeoutMs(settings.disconnectTimeoutMs));
    }
}

void RoomClient::SetApplicationPaused(bool paused) {
    if (paused == applicationPaused) {
        return;
    }
    if (!paused) {
        // StopKeepAliveThread locks ioMutex and joins, so it has to run before the lock is taken
        // here. Once it returns, only the pumping side does I/O again.
        StopKeepAliveThread();
        std::lock_guard lock(ioMutex);
        applicationPaused = false;
        return;
    }
    {
        std::lock_guard lock(ioMutex);
        // The flag, the start time and the cleared stop request must be in place before the thread
        // starts, since its first tick reads them.
        applicationPaused = true;
        pausedAt = now();
        keepAliveStop = false;
    }
    if (settings.keepAliveThread && settings.keepAliveInBackgroundSeconds > 0) {
        keepAlive = std::thread([this] {
            std::unique_lock lock(ioMutex);
            while (!keepAliveStop) {
                // The wait releases the mutex for up to 50 ms, about 20 ticks a second, and an
                // early wake only brings a tick forward. The lock is dropped around KeepAliveTick
                // because that takes it itself; a stop requested meanwhile is seen by the loop
                // condition.
                keepAliveWake.wait_for(lock, std::chrono::milliseconds(50));
                if (keepAliveStop) {
                    break;
                }
                lock.unlock();
                KeepAliveTick();
                lock.lock();
            }
        });
    }
}

// Must be called without ioMutex held, or the join would wait for a thread that waits for the
// mutex. Without a running thread it only sets the flag, so it can be called more than once.
void RoomClient::StopKeepAliveThread() {
    {
        std::lock_guard lock(ioMutex);
        keepAliveStop = true;
    }
    keepAliveWake.notify_all();
    if (keepAlive.joinable()) {
        keepAlive.join();
    }
}

void RoomClient::KeepAliveTick() {
    std::lock_guard lock(ioMutex);
    if (!applicationPaused || serverPeer == 0) {
        return;
    }
    const double t = now();
    // With a limit of 60 s and a pause begun at 100, the first tick after 160 closes the
    // connection. The loss waits in the queue until the application pumps again.
    if (t - pausedAt > settings.keepAliveInBackgroundSeconds) {
        Log(LogLevel::Info, "background keep-alive time is over: closing the connection");
        LoseConnectionLocked(DisconnectCause::ClientTimeout);
        return;
    }
    // Messages received during the pause are queued, not dispatched. The flush is needed because
    // ServiceIoLocked only hands its pings to the transport and no Pump follows to send them.
    ServiceIoLocked(t);
    transport->Flush();
}

// --- lobby and rooms ---------------------------------------------------------------------------------------------

bool RoomClient::JoinLobby() {
    if (state != ClientState::ConnectedToMaster) {
        Log(LogLevel::Warning, std::string("join lobby refused: the client is ") + ToString(state));
        return false;
    }
    // Joining the lobby does not change the state here, so a room can be requested without waiting
    // for the answer.
    return Send(Msg::JoinLobby{});
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (state != ClientState::ConnectedToMaster) {
        Log(LogLevel::Warning, std::string("create room refused: the client is ") + ToString(state));
        return false;
    }
    // The state moves to Joining only after a successful send, so a request refused locally, for
    // example for an overlong name, leaves the client free to try again. Joining in turn blocks a
    // second request while this one is pending. JoinRoom and JoinOrCreateRoom follow the same
    // order.
    if (!Send(Msg::CreateRoom{name, options})) {
        return false;
    }
    state = ClientState::Joining;
    return true;
}

bool RoomClient::JoinRoom(const std::string& name) {
    if (state != ClientState::ConnectedToMaster) {
        Log(LogLevel::Warning, std::string("join room refused: the client is ") + ToString(state));
        return false;
    }
    if (!Send(Msg::JoinRoom{name})) {
        return false;
    }
    state = ClientState::Joining;
    return true;
}

bool RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (state != ClientState::ConnectedToMaster) {
        Log(LogLevel::Warning, std::string("join or create refused: the client is ") + ToString(state));
        return false;
    }
    if (!Send(Msg::JoinOrCreateRoom{name, options})) {
        return false;
    }
    state = ClientState::Joining;
    return true;
}

bool RoomClient::LeaveRoom() {
    if (!RequireRoom("leave room") || !Send(Msg::LeaveRoom{})) {
        return false;
    }
    // From here on RequireRoom refuses room operations, although the server has not yet confirmed
    // the leave.
    state = ClientState::Leaving;
    return true;
}

bool RoomClient::RequireRoom(const char* operation) const {
    if (state == ClientState::InRoom) {
        return true;
    }
    Log(LogLevel::Warning, std::string(operation) + " refused: not in a room (" + ToString(state) + ")");
    return false;
}

std::optional<PropertyValue> RoomClient::RoomProperty(const std::string& key) const {
    auto it = room.properties.find(key);
    return it == room.properties.end() ? std::nullopt : std::optional<PropertyValue>(it->second);
}

// The pointers lead into the client's own room state, so use them at once rather than keep them
// across a Pump. Players who dropped but may return are listed too; isInactive tells them apart.
std::vector<const RoomPlayer*> RoomClient::PlayerList() const {
    std::vector<const RoomPlayer*> list;
    for (const auto& [actor, player] : room.players) {
        list.push_back(&player);
    }
    return list;
}

const RoomPlayer* RoomClient::Player(std::int32_t actor) const {
    auto it = room.players.find(actor);
    return it == room.players.end() ? nullptr : &it->second;
}

std::optional<PropertyValue> RoomClient::LocalPlayerProperty(const std::string& key) const {
    const RoomPlayer* local = LocalPlayer();
    return local ? local->Property(key) : std::nullopt;
}

bool RoomClient::SetRoomOpen(bool open) {
    if (!RequireRoom("set room open")) {
        return false;
    }
    if (!IsMasterClient()) {
        Log(LogLevel::Debug, "room open flag left to the master client");
        return false;
    }
    room.options.isOpen = open;
    // Both flags travel in one message, so the one not being changed is sent with its current
    // local value. Unlike properties, the flag is changed locally without waiting for an echo.
    return Send(Msg::SetRoomFlags{room.options.isOpen, room.options.isVisible});
}

bool RoomClient::SetRoomVisible(bool visible) {
    if (!RequireRoom("set room visible")) {
        return false;
    }
    if (!IsMasterClient()) {
        Log(LogLevel::Debug, "room visibility left to the master client");
        return false;
    }
    room.options.isVisible = visible;
    return Send(Msg::SetRoomFlags{room.options.isOpen, room.options.isVisible});
}

bool RoomClient::SetRoomProperties(const Properties& changes) {
    // Actor 0 addresses the room itself, while a player's number addresses that player. An empty
    // set is not sent and answers false. The local properties stay as they are until the server's
    // echo arrives.
    return RequireRoom("set room properties") && !changes.empty() && Send(Msg::SetProperties{0, changes});
}

bool RoomClient::SetLocalPlayerProperties(const Properties& changes) {
    return RequireRoom("set player properties") && !changes.empty() &&
           Send(Msg::SetProperties{room.localActor, changes});
}

// --- master client -----------------------------------------------------------------------------------------------

bool RoomClient::SetMasterClient(std::int32_t actor) {
    if (!RequireRoom("set master client")) {
        return false;
    }
    const RoomPlayer* target = Player(actor);
    // A player who dropped is still listed but cannot take over as master. A true answer means
    // only that the request went out; the master changes when the server says so.
    if (!target || target->isInactive) {
        Log(LogLevel::Warning, "set master client refused: no active player " + std::to_string(actor));
        return false;
    }
    return Send(Msg::SetMasterClient{actor});
}

bool RoomClient::CloseConnection(std::int32_t actor) {
    if (!closeConnectionEnabled) {
        Log(LogLevel::Warning, "close connection refused: not enabled on this client");
        return false;
    }
    return RequireRoom("close connection") && Send(Msg::CloseConnection{actor});
}

// --- events, calls, objects --------------------------------------------------------------------------------------

bool RoomClient::RaiseEvent(std::uint8_t code, std::optional<std::string> content, ReceiverGroup receivers) {
    return RequireRoom("raise event") && Send(Msg::RaiseEvent{code, receivers, std::move(content)});
}

bool RoomClient::Controls(const NetworkView& view) const {
    // A room object follows whoever is master now; other views belong to their owner, so actor 3
    // controls a view with owner 3. The test against 0 keeps a client without an actor number from
    // matching an owner of 0.
    return view.IsRoomObject() ? IsMasterClient() : view.ownerActor == room.localActor && room.localActor != 0;
}

NetworkView RoomClient::Described(const NetworkView& view) const {
    NetworkView copy = view;
    // isMine is worked out for the copy because control of a room object moves with the master;
    // the flag in the stored view is not kept up to date.
    copy.isMine = Controls(view);
    return copy;
}

const NetworkView* RoomClient::View(std::int32_t viewId) const {
    auto it = views.find(viewId);
    return it == views.end() ? nullptr : &it->second.view;
}

bool RoomClient::IsMine(std::int32_t viewId) const {
    const NetworkView* view = View(viewId);
    return view && Controls(*view);
}

bool RoomClient::RemoteCall(std::int32_t viewId, const std::string& method, const std::string& argument) {
    if (!RequireRoom("remote call")) {
        return false;
    }
    const NetworkView* view = View(viewId);
    if (!view) {
        Log(LogLevel::Warning, "remote call " + method + " refused: no view " + std::to_string(viewId));
        return false;
    }
    Msg::CallMethod call{viewId, method, argument};
    {
        // Check the sizes before the local run, so that a call that cannot be sent runs nowhere.
        Decoded check = Decode(Encode(call), Direction::ToServer, Channel::Reliable);
        if (!check.message) {
            Log(LogLevel::Error, "remote call " + method + " refused: " + check.error);
            return false;
        }
    }
    if (objectHandler) {
        // The word struct is needed because the method RemoteCall hides the type of the same name
        // here. Everything is read from the view before the handler runs, so the handler may
        // destroy the view.
        struct RemoteCall local {
            viewId, method, argument, room.localActor, IsMasterClient(), Controls(*view), true
        };
        try {
            objectHandler->OnRemoteCall(local);
        } catch (const std::exception& e) {
            // An exception from the local handler is logged and the call is still sent to the
            // server.
            Log(LogLevel::Error, "remote call handler threw: " + std::string(e.what()));
        }
    }
    return Send(call);
}

std::int32_t RoomClient::Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                     std::uint8_t group, const std::string& data) {
    return InstantiateAs(false, templateName, position, rotation, group, data);
}

std::int32_t RoomClient::InstantiateRoomObject(const std::string& templateName, const Vec3& position,
                                               const Quat& rotation, std::uint8_t group, const std::string& data) {
    return InstantiateAs(true, templateName, position, rotation, group, data);
}

// Answers the new view id, or 0 when nothing was made. The id is chosen here without asking the
// server, which works because the room and each actor number have separate id ranges.
std::int32_t RoomClient::InstantiateAs(bool roomObject, const std::string& templateName, const Vec3& position,
                                       const Quat& rotation, std::uint8_t group, const std::string& data) {
    if (!RequireRoom("instantiate")) {
        return 0;
    }
    if (roomObject && !IsMasterClient()) {
        Log(LogLevel::Warning, "instantiate room object refused: only the master client creates room objects");
        return 0;
    }
    std::int32_t viewId = 0;
    if (roomObject) {
        viewId = room.roomViewHighWater + 1;
        if (viewId >= kViewIdsPerActor) {
            Log(LogLevel::Error, "instantiate refused: the room has used every room view id");
            return 0;
        }
    } else {
        const std::int32_t base = room.localActor * kViewIdsPerActor;
        // If kViewIdsPerActor were 1000, actor 3 would start at 3001 and end at 3999, and room
        // objects would use 1 to 999. Counting on from the highest id used, not from the number of
        // views, keeps the id of a destroyed view from being given out again.
        viewId = std::max(base, room.localViewHighWater) + 1;
        if (viewId >= base + kViewIdsPerActor) {
            Log(LogLevel::Error, "instantiate refused: this player has used every view id");
            return 0;
        }
    }
    Msg::Instantiate request{viewId, roomObject, templateName, position, rotation, group, data};
    // The request is sent before anything is recorded, so a failed send uses up no id and leaves
    // no view behind.
    if (!Send(request)) {
        Log(LogLevel::Error, "instantiate of " + templateName + " not sent");
        return 0;
    }
    (roomObject ? room.roomViewHighWater : room.localViewHighWater) = viewId;
    ViewEntry& entry = views[viewId];
    entry.view = {viewId, roomObject ? 0 : room.localActor, templateName, position, rotation, group, data, false};
    if (objectHandler) {
        try {
            // The view is registered before the handler runs, so the handler can already look it
            // up or call it. If it throws, the view stays registered and its id is still returned.
            objectHandler->OnInstantiate(Described(entry.view));
        } catch (const std::exception& e) {
            Log(LogLevel::Error, "instantiate handler threw: " + std::string(e.what()));
        }
    }
    return viewId;
}

bool RoomClient::Destroy(std::int32_t viewId) {
    if (!RequireRoom("destroy")) {
        return false;
    }
    auto it = views.find(viewId);
    if (it == views.end()) {
        Log(LogLevel::Warning, "destroy refused: no view " + std::to_string(viewId));
        return false;
    }
    // A room object has owner 0, which is no player's number, so only the master gets past this
    // check for it.
    if (it->second.view.ownerActor != room.localActor && !IsMasterClient()) {
        Log(LogLevel::Warning, "destroy refused: only the owner or the master destroys view " + std::to_string(viewId));
        return false;
    }
    if (!Send(Msg::Destroy{viewId})) {
        return false;
    }
    // The description is copied before the erase ends the entry's life. Erasing before the handler
    // runs means that a nested Destroy of the same id finds no view and is refused.
    const NetworkView gone = Described(it->second.view);
    views.erase(it);
    if (objectHandler) {
        try {
            objectHandler->OnDestroy(gone);
        } catch (const std::exception& e) {
            Log(LogLevel::Error, "destroy handler threw: " + std::string(e.what()));
        }
    }
    return true;
}

void RoomClient::WriteStreams(double t) {
    if (state != ClientState::InRoom || !objectHandler || settings.streamRateHz <= 0) {
        return;
    }
    if (t < nextStreamTick) {
        return;
    }
    const double period = 1.0 / settings.streamRateHz;
    // At 10 Hz the period is 0.1 s: a tick due at 5.0 and run at 5.03 sets the next to 5.1, which
    // keeps the rhythm. Run at 5.3 it is more than a period late, so the next is 5.4 and missed
    // ticks are not made up in a burst.
    nextStreamTick = t - nextStreamTick > period ? t + period : nextStreamTick + period;
    // All views written in one tick share this number, and it grows from tick to tick, so a late
    // stream message can be recognised as older.
    ++streamSequence;
    for (auto& [viewId, entry] : views) {
        if (!Controls(entry.view)) {
            continue;
        }
        StreamState stream;
        bool write = false;
        try {
            // A writer that throws leaves write false, so only its own view is skipped in this
            // tick and the remaining views are still streamed.
            write = objectHandler->OnWriteStream(Described(entry.view), stream);
        } catch (const std::exception& e) {
            Log(LogLevel::Error, "stream writer threw: " + std::string(e.what()));
        }
        if (write) {
            Send(Msg::Stream{viewId, streamSequence, stream});
        }
    }
}

// --- time --------------------------------------------------------------------------------------------------------

double RoomClient::ServerTime() const {
    // The lock is needed even for reading, since the keep-alive thread may be adding a clock
    // sample at the same moment.
    std::lock_guard lock(ioMutex);
    return clock.ServerTime(now());
}

bool RoomClient::HasServerTime() const {
    std::lock_guard lock(ioMutex);
    return clock.HasEstimate() && state != ClientState::Disconnected;
}

}  // namespace Korvel::Platform::Rooms
