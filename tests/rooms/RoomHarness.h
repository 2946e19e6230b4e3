#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rooms/RoomClient.h"
#include "platform/rooms/wire/Codec.h"
#include "platform/rooms/wire/LoopbackNetwork.h"
#include "services/rooms/RoomServer.h"

namespace Korvel::Platform::Rooms::Testing {

inline constexpr std::uint16_t kServerPort = 5055;
inline const std::string kAppId = "hushling-dev";

// The room server's worker count in these tests: HUSHLING_ROOM_WORKERS, 1 when unset. ctest runs the suite with 1
// and with 4, so every behaviour is checked with a room's members spread over workers too.
std::size_t TestRoomWorkers();

// Thread-safe list of log lines, so tests can check what was logged.
class LogLines {
public:
    LogFunction Sink() {
        return [this](LogLevel level, std::string_view text) {
            std::lock_guard lock(mutex);
            lines.push_back(std::string(ToString(level)) + ": " + std::string(text));
        };
    }
    bool Contains(const std::string& text) const;

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

std::string Describe(const PropertyValue& value);
std::string Describe(const Properties& props);

// Records every callback as one line ("joined", "player-left 2 inactive", ...), and is the object handler.
class Recorder : public RoomCallbacks, public NetworkObjectHandler {
public:
    std::vector<std::string> lines;
    std::map<std::int32_t, NetworkView> objects;  // what the game would have in its scene
    std::vector<RemoteCall> calls;
    std::map<std::int32_t, StreamState> outgoing;         // what this client writes for its views
    std::map<std::int32_t, std::vector<float>> received;  // stream values read, per view
    // Lines that start with prefix.
    std::vector<std::string> With(const std::string& prefix) const;
    void Clear() { lines.clear(); }

    void OnConnectedToMaster() override { lines.push_back("connected"); }
    void OnJoinedLobby() override { lines.push_back("lobby"); }
    void OnDisconnected(DisconnectCause cause) override {
        lines.push_back(std::string("disconnected ") + ToString(cause));
    }
    void OnCreatedRoom() override { lines.push_back("created"); }
    void OnCreateRoomFailed(ErrorCode code, const std::string&) override {
        lines.push_back(std::string("create-failed ") + ToString(code));
    }
    void OnJoinedRoom() override { lines.push_back("joined"); }
    void OnJoinRoomFailed(ErrorCode code, const std::string&) override {
        lines.push_back(std::string("join-failed ") + ToString(code));
    }
    void OnLeftRoom() override { lines.push_back("left-room"); }
    void OnPlayerEnteredRoom(const RoomPlayer& p) override {
        lines.push_back("player-entered " + std::to_string(p.actorNumber));
    }
    void OnPlayerLeftRoom(const RoomPlayer& p) override;
    void OnMasterClientSwitched(const RoomPlayer& p) override {
        lines.push_back("master-switched " + std::to_string(p.actorNumber));
    }
    void OnRoomPropertiesUpdate(const Properties& changed) override {
        lines.push_back("room-props " + Describe(changed));
    }
    void OnPlayerPropertiesUpdate(const RoomPlayer& p, const Properties& changed) override {
        lines.push_back("player-props " + std::to_string(p.actorNumber) + " " + Describe(changed));
    }
    void OnEvent(const RoomEvent& e) override;
    void OnOperationRefused(MessageType op, ErrorCode code, const std::string&) override {
        lines.push_back(std::string("refused ") + ToString(op) + " " + ToString(code));
    }

    void OnInstantiate(const NetworkView& view) override;
    void OnDestroy(const NetworkView& view) override;
    void OnRemoteCall(const RemoteCall& call) override;
    bool OnWriteStream(const NetworkView& view, StreamState& state) override;
    void OnReadStream(const NetworkView& view, const StreamState& state, std::int32_t sender) override;
};

struct TestClient {
    Recorder recorder;
    std::unique_ptr<RoomClient> client;
    RoomClient* operator->() { return client.get(); }
};

// One room server (TestRoomWorkers() workers; connections go to them in turn) and N clients on one loopback
// network and one manual clock.
class Harness {
public:
    explicit Harness(double latency = 0.005, const std::function<void(Services::Rooms::ServerSettings&)>& adjust = {});
    ~Harness();

    LoopbackNetwork network;
    LogLines serverLog;
    LogLines clientLog;
    std::vector<std::unique_ptr<Transport>> serverHosts;  // one per worker, all on kServerPort
    std::unique_ptr<Services::Rooms::RoomServer> server;
    std::vector<std::unique_ptr<TestClient>> clients;

    TestClient& AddClient(const std::string& userId = {}, ClientSettings settings = {});
    // Connects (and joins the lobby), stepping until the client is ready.
    TestClient& AddConnectedClient(const std::string& userId = {});
    // A connected client in the room `name` (created with options if missing).
    TestClient& AddClientInRoom(const std::string& name, RoomOptions options = DefaultOptions());

    static RoomOptions DefaultOptions() { return RoomOptions{4, 3000, false, true}; }

    // Advances the clock by dt and lets the server and every client run once.
    void Step(double dt = 0.005);
    void Run(double seconds, double dt = 0.005);
    // Steps until pred holds or the time budget runs out; returns pred's last value.
    bool RunUntil(const std::function<bool()>& pred, double maxSeconds = 2.0);
};

// A hand-made peer that speaks raw bytes to the server, to check what the server does with bad input.
class RawPeer {
public:
    RawPeer(Harness& harness, bool sayHello = true);
    void SendBytes(const std::vector<std::uint8_t>& bytes, Channel channel = Channel::Reliable);
    void Send(const Message& message) { SendBytes(Encode(message), ChannelOf(TypeOf(message))); }
    // Everything received so far, decoded; true once the server closed the connection.
    void Collect();
    std::vector<Message> received;
    bool closed = false;

private:
    Harness& harness;
    std::unique_ptr<Transport> host;
    PeerId peer = 0;
};

// Three connected clients in room "r": a is actor 1 (the master), b actor 2, c actor 3; their records start empty.
class RoomOfThree : public ::testing::Test {
protected:
    void SetUp() override {
        a = &h.AddClientInRoom("r");
        b = &h.AddClientInRoom("r");
        c = &h.AddClientInRoom("r");
        for (auto* x : {a, b, c}) {
            x->recorder.Clear();
        }
    }
    Harness h;
    TestClient* a = nullptr;
    TestClient* b = nullptr;
    TestClient* c = nullptr;
};

}  // namespace Korvel::Platform::Rooms::Testing
