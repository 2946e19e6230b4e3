#pragma once

namespace Korvel::Hushling::GameMode {

class GameModeActionCondition;
class GameModeActionEvents;
class BasePlayerModeController;
struct GameModeEnvironment;

// What a mode handler shares with its action objects; every pointer is non-owning and outlives the actions (the
// handler owns the condition and the actions, the GameModeController the events and the environment).
struct GameModeActionParam {
    GameModeActionCondition* GameModeCondition = nullptr;
    GameModeActionEvents* Events = nullptr;
    const GameModeEnvironment* Environment = nullptr;
    BasePlayerModeController* Handler = nullptr;
};

}  // namespace Korvel::Hushling::GameMode
