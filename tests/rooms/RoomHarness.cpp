/*
 * Runs a room server and its clients inside one process and turns what they report into text lines
 * that tests can compare. Harness owns the loopback network, the server and the clients; Step
 * moves the clock, polls the server and pumps the clients, and Run and RunUntil are loops over it.
 * Each client reports to its own Recorder, which serves as both callback target and object
 * handler. RawPeer goes round RoomClient: it sends encoded messages or plain bytes from its own
 * host and has to collect the replies itself.
 */
#include "tests/rooms/RoomHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Korvel::Platform::Rooms::Testing {

std::size_t TestRoomWorkers() {
    const char* text = std::getenv("HUSHLING_ROOM_WORKERS");
    // strtol gives 0 for text without a leading number, so "abc", "0" and "-3" all end up as 1
    // below, while "4" gives 4.
    const long value = text ? std::strtol(text, nullptr, 10) : 1;
    return value >= 1 ? static_cast<std::size_t>(value) : 1;
}

bool LogLines::Contains(const std::string& text) const {
    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string Describe(const PropertyValue& value) {
    if (auto* b = std::get_if<bool>(&value)) {
        return *b ? "true" : "false";
    }
    if (auto* s = std::get_if<std::string>(&value)) {
        // The quotes keep the string 'true' apart from the bool true in expected lines.
        return "'" + *s + "'";
    }
    return "null";
}

std::string Describe(const Properties& props) {
    std::string out;
    for (const auto& [key, value] : props) {
        // Entries follow the iteration order of Properties, and tests that compare whole strings
        // rely on it: a=true and b="x" give a=true,b='x'.
        out += (out.empty() ? "" : ",") + key + "=" + Describe(value);
    }
    return out;
}

std::vector<std::string> Recorder::With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        // Searching backwards from position 0 can only match at the start, so this is a
        // starts-with test; an empty prefix selects every line.
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

void Recorder::OnPlayerLeftRoom(const RoomPlayer& p) {
    lines.push_back("player-left " + std::to_string(p.actorNumber) + (p.isInactive ? " inactive" : " gone"));
}

void Recorder::OnEvent(const RoomEvent& e) {
    lines.push_back("event " + std::to_string(e.code) + " from " + std::to_string(e.senderActor) + ": " +
                    (e.content ? *e.content : "<none>"));
}

void Recorder::OnInstantiate(const NetworkView& view) {
    objects[view.viewId] = view;
    lines.push_back("instantiate " + std::to_string(view.viewId) + " owner " + std::to_string(view.ownerActor) +
                    (view.isMine ? " mine" : " theirs") + " " + view.templateName + " " + view.data);
}

void Recorder::OnDestroy(const NetworkView& view) {
    objects.erase(view.viewId);
    lines.push_back("destroy " + std::to_string(view.viewId));
}

void Recorder::OnRemoteCall(const RemoteCall& call) {
    calls.push_back(call);
    lines.push_back("call " + call.method + " on " + std::to_string(call.viewId) + " from " +
                    std::to_string(call.senderActor) + (call.senderIsMaster ? " master" : "") +
                    (call.senderOwnsView ? " owner" : "") + (call.isLocal ? " local" : "") + ": " + call.argument);
}

bool Recorder::OnWriteStream(const NetworkView& view, StreamState& state) {
    auto it = outgoing.find(view.viewId);
    // Without an entry in outgoing nothing is written and state stays untouched. An entry is not
    // used up: it is written again on each call until the test changes it.
    if (it == outgoing.end()) {
        return false;
    }
    state = it->second;
    return true;
}

void Recorder::OnReadStream(const NetworkView& view, const StreamState& state, std::int32_t) {
    received[view.viewId].push_back(state.value);
}

Harness::Harness(double latency, const std::function<void(Services::Rooms::ServerSettings&)>& adjust) {
    network.SetConditions({latency, 0, 0});
    std::vector<Transport*> hosts;
    for (std::size_t i = 0; i < TestRoomWorkers(); ++i) {
        serverHosts.push_back(network.CreateHost(kServerPort));
        hosts.push_back(serverHosts.back().get());
    }
    Services::Rooms::ServerSettings settings;
    settings.appIds = {kAppId, "hushling-staging"};
    settings.log = serverLog.Sink();
    // The defaults are already in place here, so adjust can replace any of them, the log sink
    // included, before the server is built.
    if (adjust) {
        adjust(settings);
    }
    // The server gets plain pointers; serverHosts keeps the ownership and has to outlive it.
    server = std::make_unique<Services::Rooms::RoomServer>(settings, hosts, network.Clock());
    server->Start();
}

Harness::~Harness() {
    // Detaching first keeps anything a client does while being destroyed out of its recorder.
    // Clients then go before the server, and the network, a member, outlives both.
    for (auto& c : clients) {
        c->client->RemoveCallbackTarget(&c->recorder);
        c->client->SetObjectHandler(nullptr);
    }
    clients.clear();
    server.reset();
}

TestClient& Harness::AddClient(const std::string& userId, ClientSettings settings) {
    auto tc = std::make_unique<TestClient>();
    // The new client is not in the list yet, so the first one without a name becomes user1. Named
    // clients count too: after one named client the next default is user2.
    settings.userId = userId.empty() ? "user" + std::to_string(clients.size() + 1) : userId;
    settings.nameServerPort = kServerPort;
    settings.keepAliveThread = false;
    if (!settings.log) {
        settings.log = clientLog.Sink();
    }
    tc->client = std::make_unique<RoomClient>(settings, network.CreateHost(), network.Clock());
    tc->client->AddCallbackTarget(&tc->recorder);
    tc->client->SetObjectHandler(&tc->recorder);
    // The list holds pointers, so references returned earlier stay valid while more clients are
    // added.
    clients.push_back(std::move(tc));
    return *clients.back();
}

TestClient& Harness::AddConnectedClient(const std::string& userId) {
    TestClient& c = AddClient(userId);
    EXPECT_TRUE(c->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
    EXPECT_TRUE(RunUntil([&] { return c->State() == ClientState::ConnectedToMaster; }));
    EXPECT_TRUE(c->JoinLobby());
    EXPECT_TRUE(RunUntil([&] { return c->InLobby(); }));
    // Drops the "connected" and "lobby" lines, so a test sees only what its own requests cause.
    c.recorder.Clear();
    return c;
}

TestClient& Harness::AddClientInRoom(const std::string& name, RoomOptions options) {
    TestClient& c = AddConnectedClient();
    EXPECT_TRUE(c->JoinOrCreateRoom(name, options));
    EXPECT_TRUE(RunUntil([&] { return c->InRoom(); }));
    // Let the others hear of it too.
    Run(0.05);
    c.recorder.Clear();
    return c;
}

void Harness::Step(double dt) {
    network.Advance(dt);
    server->Poll();
    for (auto& c : clients) {
        c->client->Pump();
    }
}

void Harness::Run(double seconds, double dt) {
    for (double t = 0; t < seconds; t += dt) {
        Step(dt);
    }
}

bool Harness::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
    // The increment has to match the default dt of Step, or maxSeconds would no longer be
    // simulated time. The predicate is tested before stepping, so a condition that already holds
    // costs no time.
    for (double t = 0; t < maxSeconds; t += 0.005) {
        if (pred()) {
            return true;
        }
        Step();
    }
    return pred();
}

RawPeer::RawPeer(Harness& harness, bool sayHello) : harness(harness), host(harness.network.CreateHost()) {
    peer = host->Connect("127.0.0.1", kServerPort);
    // Stepping the harness does not poll this host, hence the Collect after each run.
    harness.Run(0.05);
    Collect();
    if (sayHello) {
        // Shared by all raw peers in the process, so no two of them say hello with the same name.
        static int count = 0;
        Send(Msg::Hello{kProtocolVersion, kAppId, "raw" + std::to_string(++count), false});
        harness.Run(0.05);
        Collect();
    }
}

void RawPeer::SendBytes(const std::vector<std::uint8_t>& bytes, Channel channel) {
    host->Send(peer, channel, bytes);
}

void RawPeer::Collect() {
    std::vector<TransportEvent> events;
    host->Poll(events);
    for (auto& e : events) {
        if (e.type == TransportEvent::Type::Disconnected) {
            closed = true;
        } else if (e.type == TransportEvent::Type::Received) {
            Decoded d = Decode(e.payload, Direction::ToClient, e.channel);
            if (d.message) {
                received.push_back(std::move(*d.message));
            }
        }
    }
}

}  // namespace Korvel::Platform::Rooms::Testing
