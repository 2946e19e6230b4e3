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

namespace Korvel::Hushling::Players {

class PlayerController;

// The registry of the match's players. This form is the stand-in the match flow needs until the player agents
// exist: CreatePlayer registers one player for every entry of the first team table (the local one among them,
// named by the team rules' local player id, else the first entry), and the players report loaded at once. Made
// and owned by the GameplayController, whose collaborators must outlive it. Main thread only.
class PlayerGroupController {
public:
    PlayerGroupController(UserData::UserDataManager* userDataManager, Gameplay::GameplayController* gameplayController,
                          Equipment::EquipmentManager* equipmentManager);
    ~PlayerGroupController();
    PlayerGroupController(const PlayerGroupController&) = delete;
    PlayerGroupController& operator=(const PlayerGroupController&) = delete;

    // Spawns this client's player (the stand-in: registers every player of the first team table).
    void CreatePlayer();
    // Every player of the team table is registered.
    bool IsAllPlayerCreated() const;
    int GetPlayerAmount() const { return static_cast<int>(players.size()); }
    // The local player, or nullptr before it exists.
    PlayerController* MyPlayer() const;
    std::vector<PlayerController*> GetAllPlayers() const;
    PlayerController* GetPlayer(const std::string& playerId) const;
    void RemovePlayer(const std::string& playerId);

    void UpdateLogic();
    void FixedUpdateLogic();
    void Dispose();

    // Test switch: CreatePlayer registers nobody (a client whose character never appears).
    bool failCreate = false;

private:
    Gameplay::GameplayController* gameplayController;
    std::vector<std::unique_ptr<PlayerController>> players;
};

}  // namespace Korvel::Hushling::Players
