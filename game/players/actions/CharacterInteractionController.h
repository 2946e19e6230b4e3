#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/core/utilities/Guid.h"
#include "game/match/rules/PlayerRole.h"
#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::GameData {
class BoosterData;
class WeaponData;
}  // namespace Korvel::Hushling::GameData
namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}
namespace Korvel::Hushling::Booster {
class BoosterController;
}

namespace Korvel::Hushling::Players {

class PlayerController;

// The rules of one player's actions: whether it may transform, pick a prop, catch, be hit, die, respawn, boost or be
// revived, and what each action does over time. The action states call the guards on their edges, the actions as
// they are entered and the ends as they are left.
//
// Every client runs every player's rules from the same stream of action records, so hit points, cool-downs and
// flags agree everywhere. Who was hit, a second wind, a death, a ghost's revival and a respawn are decided by the
// room's master client alone and published as further records (the team switches as team changes); every other
// client runs the same guards and sends nothing. The catch verification tests master status on every frame, so a
// master hand-over during a swing hands the verification over too.
//
// Cool-downs run on the match clock (a receiver compares them when the record arrives); the catch's waits use the
// engine's time. The routines run on the shared routine runner hosted on the player, so they end with it. Owned by
// its player. Main thread only.
class CharacterInteractionController {
public:
    // "Never": the first use passes at once.
    static constexpr float defaultStartTime = std::numeric_limits<float>::lowest();

    // What the rules read from the match around them. Init takes it from the gameplay controller (the mode
    // handler's clock and master status, the player group); a host without one gives its own.
    struct MatchLink {
        std::function<float()> gameTime;
        std::function<bool()> isMasterClient;
        std::function<PlayerController*(const std::string&)> findPlayer;
        std::function<Booster::BoosterController*()> boosters;
    };

    explicit CharacterInteractionController(PlayerController& player) : playerController(player) {}
    ~CharacterInteractionController();
    CharacterInteractionController(const CharacterInteractionController&) = delete;
    CharacterInteractionController& operator=(const CharacterInteractionController&) = delete;

    // Raised as the matching action state is left, as the end's last step.
    Engine::Event<> TransCompleted, SelectCompleted, CatchCompleted, HitCompleted, DeadCompleted, RespawnCompleted,
        BoostCompleted, ReviveCompleted;
    // A cool-down started, with its full length in seconds.
    Engine::Event<float> StartDelayCatchAction, StartDelayTransAction, StartDelayBoostAction;
    // The booster uses left.
    Engine::Event<int> BoosterAmountUpdated;
    // The local player's respawn began: its duration and delay in seconds.
    Engine::Event<float, float> StartRespawnPlayer;

    // Takes the collaborators, loads the durations of the game data's action configuration and sets the clocks to
    // "never". Without a gameplay controller: no clock (0), master, no other players.
    void Init(PlayerController* player, Gameplay::GameplayController* gameplayController);
    void SetMatchLink(MatchLink link) { match = std::move(link); }
    // The booster of the player's current team; run at each team change.
    void UpdateCurrentBooster();
    // Nothing more runs: the routines stop, the clocks go back to "never", decisions not yet sent are dropped.
    void Dispose();
    // Sends the decisions made while records were applied (see Defer).
    void UpdateLogic();

    bool IsInteracting() const { return isInteracting; }
    bool IsDying() const { return isDying; }
    bool IsTransToHidingObject() const { return isTransToHidingObject; }
    bool IsReviving() const { return isReviving; }
    bool IsRespawning() const { return isRespawning; }

    bool CanTrans() const;
    bool CanSelect() const;
    bool CanCatch() const;
    bool CanHit() const;
    bool CanDead() const;
    bool CanRespawn() const { return isDying; }
    bool CanBoost() const;
    bool CanRevive() const;

    void Trans(bool isHidingObject, bool isStartDelay);
    void SelectHidingObject(const std::string& hidingObjectId, bool isAutoSelect);
    void Catch();
    void Hit(const std::string& killerId);
    void Dead(const std::string& killerId);
    void Respawn();
    void Boost(const std::string& boosterId, const Utilities::Guid& actionId);
    void Revive();

    void EndTrans();
    void EndSelection();
    void EndCatch();
    void EndHit();
    void EndDead();
    void EndRespawn();
    void EndBoost();
    void EndRevive();

    // The running action ends: the player is free again and its action state returns to Ready.
    void ActionComplete();

    // Master only: a Hit record for every id whose player may be hit now, the catcher as the killer.
    void ValidateCatching(const std::vector<std::string>& hiderIds);
    // The day cycle's view for the player's role (or the given one), when the stage has a day cycle.
    void SwitchCycle();
    void SwitchCycle(Team::PlayerRole role);
    // Master only: to `newTeam`, or to the other team with None.
    void SwitchPlayerTeam(const std::string& playerId, Team::PlayerTeam newTeam);

    // The cool-down clocks: the match time the last transform, catch and booster use started.
    float CurrentTransTime() const { return currentTransTime; }
    float CurrentCatchingTime() const { return currentCatchingTime; }
    float CurrentBoostingTime() const { return currentBoostingTime; }
    const std::shared_ptr<const GameData::BoosterData>& CurrentBooster() const { return currentBooster; }

    float CatchTimeout() const { return catchTimeout; }
    float ReviveTimeout() const { return reviveTimeout; }
    float RespawnDuration() const { return respawnDuration; }
    float RespawnDelay() const { return respawnDelay; }
    float RespawnTimeout() const { return respawnTimeout; }

private:
    enum RoutineSlot { Transforming, Catching, Verifying, Hitting, Dying, Respawning, Boosting, Reviving, SlotCount };

    float Now() const;
    bool IsMaster() const;
    PlayerController* FindPlayer(const std::string& playerId) const;
    Gameplay::GameplayController* Gameplay() const;
    Booster::BoosterController* Boosters() const;
    const GameData::WeaponData* EquippedWeapon() const;
    float WaitBoundAfterReviveTimeout() const;
    void ResetClocks();
    void StartDelayTrans();
    void StartDelayCatch();
    void StartDelayBooster();
    void Play(RoutineSlot slot, Engine::Routine routine);
    void Stop(RoutineSlot slot);
    void ValidateHitting(const std::string& killerId);
    // A record or team change this client decides while it applies a record goes out on the player's next frame.
    // A room call runs on its sender before it is sent, so one sent from inside it would reach the others ahead of
    // the record that caused it; sent afterwards, every client applies them in the sender's order.
    void Defer(std::function<void()> send);

    Engine::Routine Transforming_(bool formChanged);
    Engine::Routine Catching_(float hitboxWait);
    Engine::Routine Verifying_(float hitboxWait);
    Engine::Routine Hitting_(std::shared_ptr<const Equipment::EquipmentPreset> killerPreset);
    Engine::Routine Dying_(std::shared_ptr<const Equipment::EquipmentPreset> killerPreset);
    Engine::Routine Respawning_();
    Engine::Routine Boosting_(bool isPassive);
    Engine::Routine Reviving_();

    PlayerController& playerController;
    Engine::Ref<Gameplay::GameplayController> gameplayController;
    MatchLink match;
    bool isDisposed = false;

    bool isInteracting = false;
    bool isDying = false;
    bool isTransToHidingObject = false;
    bool isReviving = false;
    bool isRespawning = false;

    std::shared_ptr<const GameData::BoosterData> currentBooster;
    float currentTransTime = defaultStartTime;
    float currentCatchingTime = defaultStartTime;
    float currentBoostingTime = defaultStartTime;

    float catchTimeout = 0, transTimeout = 0, boostTimeout = 0, reviveTimeout = 0, respawnTimeout = 0,
          respawnDuration = 0, respawnDelay = 0, transDelay = 0;
    // The bound of the wait for the revived team to arrive.
    float verifyTimeout = 0;

    Engine::RoutineHandle routines[SlotCount]{};
    std::vector<std::function<void()>> deferred;
};

}  // namespace Korvel::Hushling::Players
