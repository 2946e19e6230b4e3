#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Gameplay {
class GameplayResultObjective;
}

namespace Korvel::Engine {
class Transform;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::Hushling::Equipment {
class EquipmentManager;
class EquipmentPreset;
}  // namespace Korvel::Hushling::Equipment
namespace Korvel::Hushling::GameInput {
class InputData;
}
namespace Korvel::Hushling::Network {
class InstantiatePlayerData;
struct BoosterAmountRecord;
}  // namespace Korvel::Hushling::Network

namespace Korvel::Hushling::Players {

class PlayerController;

// The registry of the match's players, keyed by player id in order of registration. CreatePlayer spawns this
// client's own agent through the room service in a room match, so every client gets a copy; in single player it
// makes an agent locally for each participant of the team table, the user's own among them. Each agent registers
// its player once it is set up. The registry routes input records to their player,
// activates the players as each timed phase starts, deactivates them as each gameplay state ends and resets them at
// the result. Players are scene objects: an entry whose object is gone is skipped. Made and owned by the
// GameplayController, whose collaborators must outlive it. Main thread only.
class PlayerGroupController {
public:
    static constexpr const char* playerContainerName = "----------------- Players ----------------";

    PlayerGroupController(UserData::UserDataManager* userDataManager, Gameplay::GameplayController* gameplayController,
                          Equipment::EquipmentManager* equipmentManager);
    ~PlayerGroupController();
    PlayerGroupController(const PlayerGroupController&) = delete;
    PlayerGroupController& operator=(const PlayerGroupController&) = delete;

    // Spawns this client's agent.
    void CreatePlayer();
    // Single player: every participant of the team table (at least this client's) registered; room match: as many
    // as the room has players.
    bool IsAllPlayerCreated() const;
    int GetPlayerAmount() const { return static_cast<int>(GetAllPlayers().size()); }
    // The local player, or nullptr before it is registered.
    PlayerController* MyPlayer() const;
    std::vector<PlayerController*> GetAllPlayers() const;
    PlayerController* GetPlayer(const std::string& playerId) const;
    PlayerController* GetPlayerController(const std::string& playerId) const { return GetPlayer(playerId); }
    // Re-parents the player's agent under the container and registers the player under its id; an id already
    // registered is refused (false) and the first entry stays. `isMyPlayer` makes it MyPlayer.
    bool AddPlayer(PlayerController* player, bool isMyPlayer);
    // True when the id was registered.
    bool RemovePlayer(const std::string& playerId);
    // Whether a room agent of `ownerActor` may stand for `playerId`: the id is in the team table (when there is
    // one), the room vouches that the actor plays it, nobody has it yet and the actor has no other agent.
    bool MayJoin(const std::string& playerId, int ownerActor, std::string& why) const;
    // Hands the record to its player; a record for an unknown id is dropped.
    void HandleInput(const GameInput::InputData& record);
    void Activate();
    void Deactivate();

    void UpdateLogic();
    void FixedUpdateLogic();
    void Dispose();
    void Subscribe();
    void Unsubscribe();

    Engine::Transform* PlayerContainer() const;

    // This client's player as its agent announces it: id and name (the signed-in user's, else the team rules'
    // local id), its loadout and its booster uses for the match.
    static Network::InstantiatePlayerData LocalPlayer(MainGame::GameController* game,
                                                      Gameplay::GameplayController* gameplay);
    // The uses of each booster of `preset` this client owns for a match: its inventory's amount capped by the
    // booster's use limit.
    static std::vector<Network::BoosterAmountRecord> MyBoosterAmounts(Equipment::EquipmentManager* equipmentManager,
                                                                      const Equipment::EquipmentPreset* preset);

    // Test switch: CreatePlayer spawns nothing (a client whose character never appears).
    bool failCreate = false;

private:
    void OnPlayStateStarted() { Activate(); }
    void OnStateEnded(int /*state*/) { Deactivate(); }
    void OnResultState(const std::string& stageId, const Gameplay::GameplayResultObjective& result);

    Gameplay::GameplayController* gameplayController;
    UserData::UserDataManager* userDataManager;
    Equipment::EquipmentManager* equipmentManager;
    bool isMultiPlayerMode = false;
    Engine::Ref<PlayerController> myPlayer;
    bool isSubscribed = false;
    Engine::Ref<Engine::GameObject> playerContainer;
    std::vector<Engine::Ref<PlayerController>> players;
};

}  // namespace Korvel::Hushling::Players
