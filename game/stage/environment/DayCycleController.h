#pragma once

#include "game/match/rules/PlayerRole.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::Stage {

class LightVolumnController;

// The stage's day and night: it follows the gameplay states of the match that initialised it, switches the light
// volume controller to day (PreDay1, PlayDay1, PlayDay2) or night (PreNight1, PlayNight1) and tells the HUD and the
// player logic through two events; other states change nothing. A stage scene holds one.
class DayCycleController final : public Engine::Component {
public:
    // Raised for every day or night state entered: the state and whether it is day.
    Engine::Event<int, bool> CycleUpdated;
    // Raised before CycleUpdated when the update is for this client's own player: day or not, and his role.
    Engine::Event<bool, Team::PlayerRole> LocalCycleUpdated;

    // Editor fields: lightVolumnController, cycleAnimator (object paths; the animator is not driven).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<LightVolumnController> lightVolumnController;
    Engine::Ref<Engine::GameObject> cycleAnimator;

    void Init(Gameplay::GameplayController* gameplayController);
    void OnStateStarted(int state);
    void UpdateCycle(int state, bool isLocalPlayer, Team::PlayerRole role);
    // The last started state again, for a player whose side changed.
    void UpdateCycle(bool isLocalPlayer, Team::PlayerRole role);
    void TriggerEvent(int state, bool isDayTime, bool isLocalPlayer, Team::PlayerRole role);
    void Dispose();
    void Unsubscribe();

    bool IsInitialized() const { return isInitialized; }
    Gameplay::GameplayController* GetGameplayController() const { return gameplayController.Get(); }
    int CurrentState() const { return currentState; }

protected:
    void OnDestroy() override;

private:
    Engine::Ref<Gameplay::GameplayController> gameplayController;
    int currentState = 0;
    bool isSubscribed = false;
    bool isInitialized = false;
};

}  // namespace Korvel::Hushling::Stage
