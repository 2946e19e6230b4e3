#pragma once

#include "game/match/mode/ActionOrigin.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::GameMode {

class StartGameplayActionData;
class ChangeGameplayStateActionData;
class AssignTeamActionData;
class EndGameplayActionData;
class VerifyHidingObjectActionData;
class ClueActionData;
class GenerateStageActionData;

// Where the mode handlers hand the accepted match records to the controllers that apply them (the gameplay
// controller, the team rules, the result, hiding-object, clue and stage controllers subscribe). Owned by the
// GameModeController, so subscriptions outlive a change of mode handler; subscribers unsubscribe in their Dispose.
// Every event is raised on the main thread, in the order the room service delivered the records (in single
// player inside the publishing call), and only for records that passed the sender and type checks. The record
// reference is valid during the call only.
class GameModeActionEvents {
public:
    // Event 1: the match starts; raised before the application moves to the gameplay state.
    Engine::Event<const StartGameplayActionData&> GameplayStarted;
    // "ChangeGameplayState": the gameplay controller takes StartTime as its state start time, then changes state.
    Engine::Event<const ChangeGameplayStateActionData&> GameplayStateChanged;
    // "AssignTeam": the team rules apply the new (and old) tables.
    Engine::Event<const AssignTeamActionData&> TeamAssigned;
    // "EndGameplay": the result controller makes the match result.
    Engine::Event<const EndGameplayActionData&> GameplayEnded;
    // "VerifyHidingObject": the hiding-object controller closes the preparation phase.
    Engine::Event<const VerifyHidingObjectActionData&> HidingObjectVerified;
    // Event 2, with its sender, so the clue controller can judge the sender against the clue's owner.
    Engine::Event<const ClueActionData&, const ActionOrigin&> ClueActionReceived;
    // Event 3: the stage generator builds the layout.
    Engine::Event<const GenerateStageActionData&> StageLayoutReceived;
    // Not a record: the room named another master client (after delivering every record the old master had
    // published), so the controllers that decide as master take over or give up what they hold. Room matches
    // only.
    Engine::Event<> MasterClientSwitched;
};

}  // namespace Korvel::Hushling::GameMode
