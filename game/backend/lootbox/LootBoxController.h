#pragma once

#include <memory>
#include <string>

#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::Hushling::NetworkBackend {
class OpenLootBoxBackendRequest;
}

namespace Korvel::Hushling::LootBox {

// Opens loot boxes for the signed-in player: checks the price against the wallet, asks the backend, and takes the
// wallet and inventory the backend answers (the client never subtracts a price itself).
class LootBoxController {
public:
    LootBoxController(GameData::GameDataManager* gameData, UserData::UserDataManager* userData);
    ~LootBoxController();
    LootBoxController(const LootBoxController&) = delete;
    LootBoxController& operator=(const LootBoxController&) = delete;

    // Whether the backend opened the box; not raised when the request itself failed.
    Engine::Event<bool> OnOpenLootBoxFinished;

    // A box the game data knows whose price the wallet covers.
    bool CanOpen(const std::string& lootBoxId);
    void Open(const std::string& lootBoxId);

private:
    Engine::Ref<GameData::GameDataManager> gameDataManager;
    UserData::UserDataManager* userDataManager;
    std::shared_ptr<NetworkBackend::OpenLootBoxBackendRequest> openLootBoxBackendRequest;
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

}  // namespace Korvel::Hushling::LootBox
