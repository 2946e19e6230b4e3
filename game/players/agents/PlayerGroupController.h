#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::Hushling::Equipment {
class EquipmentManager;
}

namespace Korvel::Hushling::GameInput {
class InputData;
}

namespace Korvel::Hushling::Players {

class PlayerController;

// The registry of the match's players, keyed by player id in order of registration. CreatePlayer registers one
// player for every entry of the first team table (the local one among them named by the team rules' local player
// id, else the first entry). It routes input records to their player, activates the players as each timed phase
// starts, deactivates them as each gameplay state ends and resets them at the result. Made and owned by the
// GameplayController, whose collaborators must outlive it. Main thread only.
class PlayerGroupController {
public:
    PlayerGroupController(UserData::UserDataManager* userDataManager, Gameplay::GameplayController* gameplayController,
                          Equipment::EquipmentManager* equipmentManager);
    ~PlayerGroupController();
    PlayerGroupController(const PlayerGroupController&) = delete;
    PlayerGroupController& operator=(const PlayerGroupController&) = delete;

    // Registers every player of the first team table, this client's own among them.
    void CreatePlayer();
    // Every player of the team table is registered.
    bool IsAllPlayerCreated() const;
    int GetPlayerAmount() const { return static_cast<int>(players.size()); }
    // The local player, or nullptr before it exists.
    PlayerController* MyPlayer() const;
    std::vector<PlayerController*> GetAllPlayers() const;
    PlayerController* GetPlayer(const std::string& playerId) const;
    PlayerController* GetPlayerController(const std::string& playerId) const { return GetPlayer(playerId); }
    // Registers the player under its id; an id already registered is refused (false) and the first entry stays.
    // `isMyPlayer` makes it MyPlayer.
    bool AddPlayer(std::unique_ptr<PlayerController> player, bool isMyPlayer);
    // True when the id was registered.
    bool RemovePlayer(const std::string& playerId);
    // Hands the record to its player; a record for an unknown id is dropped.
    void HandleInput(const GameInput::InputData& record);
    void Activate();
    void Deactivate();

    void UpdateLogic();
    void FixedUpdateLogic();
    void Dispose();
    void Subscribe();
    void Unsubscribe();

    // Test switch: CreatePlayer registers nobody (a client whose character never appears).
    bool failCreate = false;

private:
    void OnPlayStateStarted() { Activate(); }
    void OnStateEnded(int /*state*/) { Deactivate(); }
    void OnResultState(const std::string& stageId);
    // This client's loadout and its booster uses for the match.
    void GiveMyLoadout(PlayerController& player) const;

    Gameplay::GameplayController* gameplayController;
    Equipment::EquipmentManager* equipmentManager;
    PlayerController* myPlayer = nullptr;
    bool isSubscribed = false;
    std::vector<std::unique_ptr<PlayerController>> players;
};

}  // namespace Korvel::Hushling::Players
