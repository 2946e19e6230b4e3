#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/ClockEstimator.h"
#include "platform/rooms/RoomCallbacks.h"
#include "platform/rooms/RoomTypes.h"
#include "platform/rooms/wire/Messages.h"
#include "platform/rooms/wire/Transport.h"

namespace Korvel::Platform::Rooms {

// The room-service client. Driven explicitly: the owner calls Pump() once per frame on its main thread, and
// every callback (RoomCallbacks targets and the NetworkObjectHandler) runs inside Pump, in arrival order. The
// only other thread is the optional keep-alive thread, which does I/O while the application is paused and never
// calls back. Requests return false (and log why) when the client's state does not allow them; answers come
// back as callbacks. The client's view of the room changes only when the server's messages are dispatched, so
// every client sees the same sequence (a property set shows when its echo arrives).
//
// Not copyable; all methods but ServerTime() are main-thread only.
class RoomClient {
public:
    RoomClient(ClientSettings settings, std::unique_ptr<Transport> transport, TimeSource now);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // --- callbacks: non-owning; a target must be removed before it dies -------------------------------------
    void AddCallbackTarget(RoomCallbacks* target);
    void RemoveCallbackTarget(RoomCallbacks* target);
    void SetObjectHandler(NetworkObjectHandler* handler) { objectHandler = handler; }

    // --- the frame --------------------------------------------------------------------------------------------
    // Does the I/O, dispatches every message received (unless the queue is paused), writes the observed streams
    // when their tick is due, and sends what is queued.
    void Pump();

    // --- connection -------------------------------------------------------------------------------------------
    // Through the lookup address of the settings.
    bool ConnectUsingNameServer(const std::string& appId);
    // Straight to a master server: an IPv4 or IPv6 literal (or a host name) and a port (0: 5055).
    bool ConnectToMaster(const std::string& address, std::uint16_t port, const std::string& appId);
    // Leaves the room (room-left first) and ends the connection; OnDisconnected(DisconnectByClient) follows.
    void Disconnect();
    ClientState State() const { return state; }
    bool IsConnected() const { return state != ClientState::Disconnected && state != ClientState::Connecting; }
    bool IsConnectedAndReady() const { return state == ClientState::ConnectedToMaster || state == ClientState::InRoom; }
    bool OfflineMode() const { return false; }
    const std::string& UserId() const { return settings.userId; }

    void SetDisconnectTimeoutMs(int milliseconds);
    int DisconnectTimeoutMs() const { return settings.disconnectTimeoutMs; }
    void SetKeepAliveInBackgroundSeconds(int seconds) { settings.keepAliveInBackgroundSeconds = seconds; }
    int KeepAliveInBackgroundSeconds() const { return settings.keepAliveInBackgroundSeconds; }
    // The application went to the background (true) or came back (false). While paused the connection is kept
    // for the keep-alive time (by the keep-alive thread, or by KeepAliveTick), then closed (client time-out).
    void SetApplicationPaused(bool paused);
    // One round of background I/O; called by the keep-alive thread, or by the owner when that thread is off.
    void KeepAliveTick();
    // Sends everything queued at once (before the application is suspended, or on an immediate disconnect).
    void SendOutgoingCommands();

    // --- lobby and rooms --------------------------------------------------------------------------------------
    bool JoinLobby();
    bool InLobby() const { return inLobby; }
    // Rooms are invisible here, so the lobby lists none.
    int CountOfRooms() const { return 0; }
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
    // Leaves for good (not as inactive). OnLeftRoom follows; the client stays connected.
    bool LeaveRoom();
    bool InRoom() const { return state == ClientState::InRoom; }

    // The current room (valid while InRoom() or Leaving).
    const std::string& RoomName() const { return room.name; }
    const RoomOptions& CurrentRoomOptions() const { return room.options; }
    const Properties& RoomProperties() const { return room.properties; }
    std::optional<PropertyValue> RoomProperty(const std::string& key) const;
    // Players in actor-number order, inactive ones included.
    std::vector<const RoomPlayer*> PlayerList() const;
    const RoomPlayer* Player(std::int32_t actor) const;
    const RoomPlayer* LocalPlayer() const { return Player(room.localActor); }
    std::int32_t LocalActorNumber() const { return room.localActor; }
    std::optional<PropertyValue> LocalPlayerProperty(const std::string& key) const;

    // The master's own requests; the server refuses them from anyone else.
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);
    bool SetRoomProperties(const Properties& changes);
    // Sets the local player's properties (the only player whose properties this client may set).
    bool SetLocalPlayerProperties(const Properties& changes);

    // --- master client ----------------------------------------------------------------------------------------
    bool IsMasterClient() const { return InRoomOrLeaving() && room.masterActor == room.localActor; }
    std::int32_t MasterClientActorNumber() const { return room.masterActor; }
    const RoomPlayer* MasterClient() const { return Player(room.masterActor); }
    bool SetMasterClient(std::int32_t actor);
    // The "master may close other connections" switch (off until enabled).
    void EnableCloseConnection(bool enabled) { closeConnectionEnabled = enabled; }
    bool CloseConnection(std::int32_t actor);

    // --- events, calls, objects -------------------------------------------------------------------------------
    // Reliable, in the room's one order; the sender's own copy for All comes back through the server.
    bool RaiseEvent(std::uint8_t code, std::optional<std::string> content, ReceiverGroup receivers);
    // Runs the call on this client at once (before returning), then on every other client on arrival. False
    // when the view is unknown here.
    bool RemoteCall(std::int32_t viewId, const std::string& method, const std::string& argument);
    // Makes the object here at once (OnInstantiate, before returning) and on the others on arrival; later joiners
    // get it too. Returns the view id, 0 on refusal.
    std::int32_t Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                             std::uint8_t group, const std::string& data);
    // A room object: master only; it outlives its creator and follows the master.
    std::int32_t InstantiateRoomObject(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                       std::uint8_t group, const std::string& data);
    // The owner, or the master, removes every copy.
    bool Destroy(std::int32_t viewId);
    const NetworkView* View(std::int32_t viewId) const;
    bool IsMine(std::int32_t viewId) const;

    // --- time and switches ------------------------------------------------------------------------------------
    // The shared clock: seconds since the server's epoch, the same on every client within the latency;
    // monotonic within a room. 0 before the first estimate. Thread-safe.
    double ServerTime() const;
    bool HasServerTime() const;
    // False holds every incoming message, in order, until set true again; sending goes on.
    void SetMessageQueueRunning(bool running) { queueRunning = running; }
    bool IsMessageQueueRunning() const { return queueRunning; }
    // Scene synchronisation is not provided: a stored flag.
    void SetAutomaticallySyncScene(bool sync) { automaticallySyncScene = sync; }
    bool AutomaticallySyncScene() const { return automaticallySyncScene; }

private:
    // A transport-level happening of one connection (generation), kept in arrival order.
    struct Incoming {
        std::uint64_t generation = 0;
        std::optional<Message> message;                // set: a server message
        DisconnectCause lost = DisconnectCause::None;  // otherwise: the connection ended for this cause
    };
    struct RoomState {
        std::string name;
        RoomOptions options;
        Properties properties;
        std::map<std::int32_t, RoomPlayer> players;
        std::int32_t masterActor = 0;
        std::int32_t localActor = 0;
        std::int32_t roomViewHighWater = 0;
        std::int32_t localViewHighWater = 0;
    };
    struct ViewEntry {
        NetworkView view;
        std::int32_t lastStreamSender = 0;
        std::uint32_t lastStreamSequence = 0;
    };

    // I/O side: under ioMutex (the keep-alive thread shares it).
    void ServiceIoLocked(double now);
    void OnReceivedLocked(const std::vector<std::uint8_t>& bytes, Channel channel, double now);
    void LoseConnectionLocked(DisconnectCause cause);
    bool SendLocked(const Message& message);

    bool Connect(const std::string& host, std::uint16_t port, const std::string& appId, bool viaNameServer);
    bool Send(const Message& message);
    bool RequireRoom(const char* operation) const;
    // A room is held from the join until the room is left or the connection is lost (also while leaving).
    bool InRoomOrLeaving() const { return room.localActor != 0; }
    std::int32_t InstantiateAs(bool roomObject, const std::string& templateName, const Vec3& position,
                               const Quat& rotation, std::uint8_t group, const std::string& data);
    bool Controls(const NetworkView& view) const;
    NetworkView Described(const NetworkView& view) const;
    void WriteStreams(double now);
    void Log(LogLevel level, const std::string& text) const;
    void StopKeepAliveThread();

    // Dispatch side (RoomClientDispatch.cpp): main thread, from Pump.
    void Dispatch(Incoming& item);
    void DispatchMessage(Message& message);
    void OnWelcome();
    void OnRoomJoined(Msg::RoomJoined& joined);
    void OnOperationFailed(const Msg::OperationFailed& failed);
    void OnPlayerLeft(const Msg::PlayerLeft& left);
    void OnPropertiesChanged(Msg::PropertiesChanged& changed);
    void OnMethodCalled(Msg::MethodCalled& called);
    void OnInstantiated(Msg::Instantiated& made);
    void OnDestroyed(std::int32_t viewId);
    void OnStreamUpdate(const Msg::StreamUpdate& update);
    void OnConnectionLost(DisconnectCause cause);
    // Leaving the room for whatever reason: every object goes, then OnLeftRoom.
    void ClearRoom();
    template <class F>
    void Notify(F&& call);

    ClientSettings settings;
    TimeSource now;

    // Main-thread state.
    ClientState state = ClientState::Disconnected;
    bool inLobby = false;
    RoomState room;
    std::map<std::int32_t, ViewEntry> views;
    std::vector<RoomCallbacks*> targets;
    NetworkObjectHandler* objectHandler = nullptr;
    bool queueRunning = true;
    bool automaticallySyncScene = false;
    bool closeConnectionEnabled = false;
    std::uint32_t streamSequence = 0;
    double nextStreamTick = 0;
    std::uint64_t dispatchedGeneration = 0;  // the connection whose messages are being dispatched

    // I/O state, shared with the keep-alive thread.
    mutable std::mutex ioMutex;
    std::unique_ptr<Transport> transport;
    PeerId serverPeer = 0;
    std::uint64_t generation = 0;  // grows with each connect; stale items are ignored
    bool transportUp = false;
    bool welcomed = false;
    std::string appId;
    bool viaNameServer = false;
    double helloSentAt = 0;
    double lastHeard = 0;
    double lastPing = 0;
    mutable ClockEstimator clock;
    std::deque<Incoming> incoming;
    std::vector<TransportEvent> transportEvents;

    // Background keep-alive.
    bool applicationPaused = false;
    double pausedAt = 0;
    std::thread keepAlive;
    std::condition_variable keepAliveWake;
    bool keepAliveStop = false;
};

}  // namespace Korvel::Platform::Rooms
