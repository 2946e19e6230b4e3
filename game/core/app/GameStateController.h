#pragma once

#include <string>

#include "game/core/state/BaseState.h"
#include "game/core/state/StateController.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::MainGame {

class GameController;
class GameStateController;

// The application states by id.
enum class GameStateType : int {
    Error = -1,
    Loading = 0,
    FetchConfig = 1,
    Login = 2,
    MainMenu = 3,
    Shop = 4,
    GamePlaying = 5,
    StarterTutorial = 6,
};

// "MainMenu", "FetchConfig", ... for an application state id.
const char* GameStateName(int id);

struct GameStateParam {
    State::IStateHandler* Eventhandler;
    GameController* gameController;
    GameStateController* gameStateController;
};

// A state's asynchronous entry routine, which nothing awaits: assigning one keeps it and logs its error the moment
// it fails (the state stays where it is), not when the task is let go at the next visit or at shutdown.
class GameStateEntry {
public:
    explicit GameStateEntry(const State::BaseState* owner) : owner(owner) {}
    GameStateEntry& operator=(Engine::Task<> routine);

private:
    const State::BaseState* owner;
    Engine::Task<> watched;
};

// Base of the application states: each loads its scene on entry and waits for what the scene reports, in its
// entry routine.
class BaseGameState : public State::BaseState {
public:
    explicit BaseGameState(const GameStateParam& param)
        : BaseState(param.Eventhandler),
          gameController(param.gameController),
          gameStateController(param.gameStateController) {}

protected:
    // Asks for the main menu when the signed-in player finished the last starter tutorial, else for the tutorial.
    void GoOnByTutorialRule();

    GameController* gameController;
    GameStateController* gameStateController;
    GameStateEntry entry{this};
};

// The application's state machine: one scene per state, moved along the registered edges only.
class GameStateController final : public State::StateController {
public:
    explicit GameStateController(GameController* root);

    // The play handle of the main-menu music, so the main menu does not restart music that still plays.
    std::string MainMenuBgmId;
};

}  // namespace Korvel::Hushling::MainGame
