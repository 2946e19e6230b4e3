#pragma once

namespace Korvel::Hushling::State {
class IStateHandler;
}

namespace Korvel::Hushling::Gameplay {

class GameplayController;
class GameplayStateController;

// What every gameplay state is made with. None of them is owned; the match root outlives its states.
struct GameplayStateParam {
    State::IStateHandler* Eventhandler = nullptr;
    GameplayController* gameplayController = nullptr;
    GameplayStateController* gameplayStateController = nullptr;
};

}  // namespace Korvel::Hushling::Gameplay
