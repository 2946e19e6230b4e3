#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "game/match/mode/GameModeController.h"
#include "tests/rooms/RuntimeRoomHarness.h"

// Several client runtimes in one room over the loopback room service, each with its shared routine runner and a
// game-mode controller in the multiplayer mode whose barrier may run. Client 0 created the room: it is the master.
namespace ProtocolTest {

struct RoomClientProcess {
    std::unique_ptr<Korvel::Hushling::GameMode::GameModeController> controller;
    std::unique_ptr<EventLog> log;
};

class RoomMatch {
public:
    explicit RoomMatch(int clients, float timeout = 5.0f);
    ~RoomMatch();

    Korvel::Platform::Rooms::Testing::Match match;
    std::vector<RoomClientProcess> clients;

    Korvel::Hushling::GameMode::BasePlayerModeController& Handler(int i);
    Korvel::Platform::Rooms::RoomClient& Client(int i) { return *match.processes[i].client; }
    // Runs `f` with client i's runtime current (what its game code would do from its own frame).
    void As(int i, const std::function<void()>& f);
    float Now(int i);
    const std::vector<std::string>& Lines(int i) const { return clients[i].log->lines; }
    // Frames of `dt` seconds until `done` holds or `seconds` have passed; returns `done()`.
    bool RunUntil(const std::function<bool()>& done, double seconds, double dt = 0.02);
    void Run(double seconds, double dt = 0.02);
};

}  // namespace ProtocolTest
