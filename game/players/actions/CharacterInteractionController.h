#pragma once

#include <string>

#include "game/core/utilities/Guid.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::Players {

class PlayerController;

// Carries out the player's actions for its action states: whether an action may start (by role and whether the
// player is dying), the action itself, and its end. Every action completes on the player's next frame, which
// returns the action state to Ready. A death lasts until the respawn. Owned by its player. Main thread only.
class CharacterInteractionController {
public:
    explicit CharacterInteractionController(PlayerController& player) : playerController(player) {}

    // Raised as the matching action state is left.
    Engine::Event<> TransCompleted, SelectCompleted, CatchCompleted, HitCompleted, DeadCompleted, RespawnCompleted,
        BoostCompleted, ReviveCompleted;
    // A cool-down started, with its full length in seconds.
    Engine::Event<float> StartDelayCatchAction, StartDelayTransAction, StartDelayBoostAction;
    // The booster uses left.
    Engine::Event<int> BoosterAmountUpdated;
    // The local player's respawn began: its duration and delay in seconds.
    Engine::Event<float, float> StartRespawnPlayer;

    bool IsDying() const { return isDying; }
    bool IsInteracting() const { return isInteracting; }

    bool CanTrans() const;
    bool CanSelect() const;
    bool CanCatch() const;
    bool CanHit() const;
    bool CanDead() const { return true; }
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

    void EndTrans() {}
    void EndSelection() {}
    void EndCatch() {}
    void EndHit() {}
    void EndDead() {}
    void EndRespawn() {}
    void EndBoost() {}
    void EndRevive() {}

    // Ends the running action: the player is free again and its action state returns to Ready.
    void ActionComplete();
    void UpdateLogic();

private:
    void Begin();

    PlayerController& playerController;
    bool isDying = false;
    bool isInteracting = false;
    bool completeNextFrame = false;
    int beginFrame = 0;
};

}  // namespace Korvel::Hushling::Players
