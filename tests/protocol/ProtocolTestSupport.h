#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"

// Records everything a game-mode controller's action events deliver, one line per record, so tests can compare
// what several clients applied and in which order.
namespace ProtocolTest {

class EventLog {
public:
    explicit EventLog(Korvel::Hushling::GameMode::GameModeActionEvents& events);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    std::vector<std::string> lines;

private:
    Korvel::Hushling::GameMode::GameModeActionEvents& events;
};

}  // namespace ProtocolTest
