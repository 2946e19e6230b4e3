#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/backend/network/models/PlayerModel.h"
#include "game/backend/userdata/CurrencyId.h"
#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::GameData {
class IEquipmentData;
}
namespace Korvel::Hushling::GameMode {
class StageId;
}

// The parts of the signed-in player's data, each built from the backend's player answer.
namespace Korvel::Hushling::UserData {

using NetworkBackend::CurrencyWallet;
using NetworkBackend::PlayerModel;

class PlayerData {
public:
    explicit PlayerData(const PlayerModel& model);

    std::string Id;
    std::string Name;
    int32_t MasterLevel = 0;
    int32_t Xp = 0;
    // The backend's record of finished tutorial steps; none when it sent none.
    std::optional<NetworkBackend::TutorialMap> Tutorials;

    void SetId(std::string id) { Id = std::move(id); }
    void SetName(std::string name) { Name = std::move(name); }
    void SetMasterLevel(int32_t level) { MasterLevel = level; }
    // A placeholder drawn anew at each call (PlayerPlaceholders).
    int Level() const;
    int GetPlayerLevel() const { return Level(); }
};

// Balances by currency: the very map of the player answer, or the one the backend answered last.
class PlayerWallet {
public:
    explicit PlayerWallet(const PlayerModel& model);

    Engine::Event<const CurrencyWallet&> OnPlayerWalletUpdated;

    // Replaces the map (none: an empty one) and raises the event.
    void SetPlayerWallet(std::shared_ptr<CurrencyWallet> wallet);
    void SetPlayerCurrency(const Currency::CurrencyId& currency, int32_t amount);
    // 0 when the currency is absent.
    int32_t GetPlayerCurrency(const Currency::CurrencyId& currency) const;
    bool HasEnoughCurrency(int32_t amount, const Currency::CurrencyId& currency) const;
    const std::shared_ptr<CurrencyWallet>& Wallet() const { return wallet; }

private:
    std::shared_ptr<CurrencyWallet> wallet;
};

// An owned equipment item with its catalogue record and display order.
struct EquipmentBundleInfo {
    std::shared_ptr<const GameData::IEquipmentData> EquipmentData;
    NetworkBackend::InventoryModel InventoryModel;
    int32_t OrderNumber = 0;
};

// The owned items, and per socket the owned equipment the game data knows (rebuilt at every SetData). Reads the
// game data registered at the time of the call.
class PlayerInventory {
public:
    explicit PlayerInventory(const PlayerModel& model);

    void SetData(const PlayerModel& model) { SetData(model.InventoryItems); }
    void SetData(const NetworkBackend::InventoryMap& items);
    // Owned item ids the game data knows as skins.
    int GetPlayerSkinOwned() const;
    bool TryGetEquipmentBundleInfos(NetworkBackend::EquipmentSocketTypeEnum socket,
                                    std::vector<EquipmentBundleInfo>& infos) const;
    bool TryGetInventoryItem(const std::string& id, NetworkBackend::InventoryModel& item) const;
    const NetworkBackend::InventoryMap& Items() const { return inventoryItems; }

private:
    void GenerateEquipmentLookup();

    NetworkBackend::InventoryMap inventoryItems;
    std::map<NetworkBackend::EquipmentSocketTypeEnum, std::vector<EquipmentBundleInfo>> equipmentsLookup;
};

class PlayerMatchProgression {
public:
    explicit PlayerMatchProgression(const PlayerModel&) {}
    int32_t MatchWin = 0;
    int32_t MatchLose = 0;
    // A placeholder drawn anew at each call (PlayerPlaceholders).
    int GetPlayerMatchPlayed() const;
};

// What the player chose for the coming match.
struct UserDecision {
    // The stage of the match (its StageName is the stage scene's address); set on every client when the match
    // starts.
    const GameMode::StageId* SelectedStageID = nullptr;
};

}  // namespace Korvel::Hushling::UserData
