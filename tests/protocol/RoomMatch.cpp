/*
 * Builds a room of several client runtimes and steps them together, so that a protocol test can
 * act as one client after another. Construction joins everyone to the room, gives each runtime its
 * own controller and event log, then steps frames until every client has a server time. After that
 * a test publishes through a handler, advances the frames and reads the logged lines.
 */
#include "RoomMatch.h"

#include <gtest/gtest.h>

#include "game/core/utilities/CoroutineHelper.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "platform/engine/GameObject.h"

namespace ProtocolTest {

using namespace Korvel::Hushling::GameMode;
namespace Engine = Korvel::Engine;

RoomMatch::RoomMatch(int count, float timeout) {
    for (int i = 0; i < count; ++i)
        match.Add();
    match.JoinAll();
    clients.resize(match.processes.size());
    for (size_t i = 0; i < clients.size(); ++i) {
        // Create takes no runtime argument and relies on the current one, which must be client i's
        // here.
        Engine::Runtime::Scope scope(*match.processes[i].runtime);
        Engine::GameObject::Create("CoroutineHelper")->AddComponent<Korvel::Hushling::Utilities::CoroutineHelper>();
        clients[i].controller = std::make_unique<GameModeController>();
        clients[i].controller->SetGameplayStateQuery([] { return true; });
        clients[i].controller->SetVerifyPropertyTimeoutSource([timeout] { return timeout; });
        clients[i].controller->SelectMode(GameModes::RavoDuzaz);
        clients[i].log = std::make_unique<EventLog>(clients[i].controller->ActionEvents());
    }
    // The shared clock needs its first estimate.
    bool synced = match.FrameUntil([&] {
        for (auto& p : match.processes)
            if (!p.client->HasServerTime())
                return false;
        return true;
    });
    EXPECT_TRUE(synced);
}

RoomMatch::~RoomMatch() {
    for (size_t i = 0; i < clients.size(); ++i) {
        Engine::Runtime::Scope scope(*match.processes[i].runtime);
        // The log was built on the controller's events, so it goes first, while those events still
        // exist.
        clients[i].log.reset();
        clients[i].controller.reset();
    }
}

BasePlayerModeController& RoomMatch::Handler(int i) {
    return *clients[i].controller->GameModeHandler();
}

void RoomMatch::As(int i, const std::function<void()>& f) {
    Engine::Runtime::Scope scope(*match.processes[i].runtime);
    f();
}

float RoomMatch::Now(int i) {
    Engine::Runtime::Scope scope(*match.processes[i].runtime);
    return Handler(i).GameTime();
}

bool RoomMatch::RunUntil(const std::function<bool()>& done, double seconds, double dt) {
    // `done` is checked before each frame, so no frame runs when it already holds; the final call
    // also catches a result reached in the last frame.
    for (double t = 0; t < seconds && !done(); t += dt)
        match.Frame(dt);
    return done();
}

void RoomMatch::Run(double seconds, double dt) {
    for (double t = 0; t < seconds; t += dt)
        match.Frame(dt);
}

}  // namespace ProtocolTest
