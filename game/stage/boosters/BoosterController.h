#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/core/utilities/Guid.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::Gameplay {
class GameplayResultObjective;
}
namespace Korvel::Hushling::Effects {
class VfxLoader;
}

namespace Korvel::Hushling::GameData {
class BoosterData;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Booster {

class BaseBoosterActionController;
class BaseBoosterObjectController;
class BoosterType;

// The match's booster uses, keyed by their action id on every client, in the order they started. Made by the match
// root, updated each frame between the players and the stage. An action ends once: by expiry, by the network's early
// end or at the result; an ended action leaves the table (while the table is being walked its entry is taken out
// after the walk). Main thread only.
class BoosterController {
public:
    explicit BoosterController(Gameplay::GameplayController* gameplayController);
    ~BoosterController();
    BoosterController(const BoosterController&) = delete;
    BoosterController& operator=(const BoosterController&) = delete;

    // A booster effect started or stopped on this client's player (the flashbang's blinding).
    Engine::Event<bool, const BoosterType*> BoosterEffectActive;

    // A use asked for by the local player's booster button, or by the master when a passive booster fires: a new
    // action id travels in a Boost input record to every client. Returns that id.
    Utilities::Guid InputBooster(const std::string& playerId, const std::string& boosterId);
    static Utilities::Guid CreateActionBoosterId() { return Utilities::Guid::NewGuid(); }
    // Every client, from the applied Boost record: the use's action enters the table under its id. No booster
    // record, a kind without an action or an id already held makes nothing.
    void ActivateBooster(const Utilities::Guid& actionId, Players::PlayerController* player,
                         std::shared_ptr<const GameData::BoosterData> boosterData);
    // Enters an action under its own id after its Init; false (nothing entered) for none or an id already held.
    bool AddAction(std::unique_ptr<BaseBoosterActionController> action);
    // The use's early end on this client; an id not held does nothing.
    void DeactivateBooster(const Utilities::Guid& actionId);
    // The use's booster object reached this client; an id not held does nothing.
    void SetBoosterObjectController(const Utilities::Guid& actionId, BaseBoosterObjectController* controller);
    // A booster effect on a player was switched (every client). For this client's player the effect is shown or
    // ended; a switch on marks the use successful. An effect for a use this client does not hold is logged and not
    // shown, since nothing would ever end it.
    void ActiveBoosterEffect(bool isActive, const BoosterType* type, const Utilities::Guid& actionId,
                             bool isLocalPlayer);
    // The object of a use that causes effects ended on this client: an effect it still shows here ends.
    void EndBoosterEffect(const BoosterType* type, const Utilities::Guid& actionId);
    bool IsBoosterEffectShown(const Utilities::Guid& actionId) const { return localEffects.contains(actionId); }

    void UpdateLogic();
    void PauseActionBooster(bool isPause);
    // Every use still running ends (as an automatic end), and the table is emptied.
    void OnResultState(const std::string& stageId, const Gameplay::GameplayResultObjective& result);

    void Subscribe();
    void Unsubscribe();
    // The match ends: the table is emptied without ending the uses (their objects go with the match scene), and
    // the booster objects' effect templates are let go.
    void Dispose();
    bool IsDisposed() const { return isDisposed; }

    // The loader of the booster objects' pooled effects, shared by the match's uses so each address loads once per
    // match; null once the match has ended.
    Effects::VfxLoader* EffectLoader();

    // The live action of that id, or null.
    BaseBoosterActionController* GetAction(const Utilities::Guid& actionId) const;
    // The live actions.
    std::size_t ActionCount() const;
    Gameplay::GameplayController* GameplayController() const { return gameplayController; }

    // The action of the booster's kind, or null.
    static std::unique_ptr<BaseBoosterActionController> GetBoosterActionController(
        const Utilities::Guid& actionId, Gameplay::GameplayController* gameplayController,
        Players::PlayerController* player, std::shared_ptr<const GameData::BoosterData> boosterData);

private:
    struct Entry {
        Utilities::Guid id;
        std::unique_ptr<BaseBoosterActionController> action;
        bool removed = false;
    };
    Entry* Find(const Utilities::Guid& actionId);
    const Entry* Find(const Utilities::Guid& actionId) const;
    void Remove(Entry& entry);
    void Compact();

    Gameplay::GameplayController* gameplayController;
    bool isSubscribed = false;
    std::vector<Entry> activatedBooster;
    int walking = 0;
    std::set<Utilities::Guid> localEffects;
    std::unique_ptr<Effects::VfxLoader> vfxLoader;
    bool isDisposed = false;
};

}  // namespace Korvel::Hushling::Booster
