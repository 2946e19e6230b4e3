/*
 * Steps server, clients and engine runtimes together inside one test, so simulated time moves when
 * a frame advances it. Match::Add builds a runtime whose clock reads the shared network and hands
 * it a client. JoinAll then takes the clients into one room in turn, running frames until each is
 * in, so processes are added before it is called.
 */
#pragma once

// Several engine runtimes (simulated processes), each with its room client, on one loopback network with the
// room server, all on the network's manual clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/rooms/RoomNetwork.h"
#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {

class NetworkClock final : public Engine::ClockSource {
public:
    explicit NetworkClock(LoopbackNetwork& n) : network(n) {}
    double Now() const override { return network.Now(); }

private:
    LoopbackNetwork& network;
};

struct Process {
    std::unique_ptr<Engine::Runtime> runtime;
    // Borrowed: Match::Add moves ownership into the runtime's RoomNetwork.
    RoomClient* client = nullptr;
    RoomNetwork& Net() { return RoomNetwork::Of(*runtime); }
};

struct Match {
    // Declared before processes, so destroyed after them: the runtimes' clocks hold a reference to
    // its network.
    Harness harness;
    std::string dataDirectory = "data";
    int roomCapacity = 4;
    std::vector<Process> processes;

    // The returned reference points into a vector, so a later Add may leave it dangling.
    Process& Add() {
        Engine::RuntimeOptions options;
        options.dataDirectory = dataDirectory;
        options.echoLog = false;
        Process p;
        p.runtime = std::make_unique<Engine::Runtime>(std::make_shared<NetworkClock>(harness.network), options);
        ClientSettings settings;
        settings.userId = "player" + std::to_string(processes.size() + 1);
        settings.keepAliveThread = false;
        settings.log = harness.clientLog.Sink();
        auto client = std::make_unique<RoomClient>(settings, harness.network.CreateHost(), harness.network.Clock());
        p.client = client.get();
        p.Net().SetClient(std::move(client));
        p.Net().AllowTemplate("Net/Agent");
        processes.push_back(std::move(p));
        return processes.back();
    }
    void Frame(double dt = 0.01) {
        harness.network.Advance(dt);
        harness.server->Poll();
        for (auto& p : processes)
            p.runtime->Step();
    }
    // Checks done before each frame and again after the last; 300 frames of 0.01 give up to 3
    // simulated seconds.
    bool FrameUntil(const std::function<bool()>& done, int frames = 300) {
        for (int i = 0; i < frames && !done(); ++i)
            Frame();
        return done();
    }
    // A failed ASSERT returns from here but does not end the calling test.
    void JoinAll() {
        for (auto& p : processes) {
            ASSERT_TRUE(p.client->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
            ASSERT_TRUE(FrameUntil([&] { return p.client->IsConnectedAndReady(); }));
            RoomOptions options = Harness::DefaultOptions();
            options.maxPlayers = roomCapacity;
            ASSERT_TRUE(p.client->JoinOrCreateRoom("room", options));
            ASSERT_TRUE(FrameUntil([&] { return p.client->InRoom(); }));
        }
    }
};

}  // namespace Korvel::Platform::Rooms::Testing
