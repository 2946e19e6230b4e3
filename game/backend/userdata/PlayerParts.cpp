/*
 * Builds the parts of the player's state from one PlayerModel and answers queries on them. The
 * wallet shares its map with whoever supplied it and raises an event after each change made
 * through its setters. The inventory copies its items and derives a per-socket equipment lookup
 * from them and the registered game data, so SetData has to run again after the game data becomes
 * available or changes.
 */
#include "game/backend/userdata/PlayerParts.h"

#include "game/backend/userdata/PlayerPlaceholders.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/IEquipmentData.h"
#include "game/match/gamedata/SkinData.h"

namespace Korvel::Hushling::UserData {

using GameData::GameDataManager;
using NetworkBackend::RewardTypeEnum;
using ::Korvel::Utilities::SharedContext;

PlayerData::PlayerData(const PlayerModel& model)
    : Id(model.Id.value_or("")),
      Name(model.Name.value_or("")),
      MasterLevel(model.MasterLevel),
      Tutorials(model.Tutorials) {}

int PlayerData::Level() const {
    return PlayerPlaceholders::Level();
}

PlayerWallet::PlayerWallet(const PlayerModel& model) {
    SetPlayerWallet(model.Wallets);
}

void PlayerWallet::SetPlayerWallet(std::shared_ptr<CurrencyWallet> map) {
    // Held by pointer, not copied, so SetPlayerCurrency also changes the map the caller passed in.
    // It is never null afterwards, which the lookups rely on.
    wallet = map != nullptr ? std::move(map) : std::make_shared<CurrencyWallet>();
    OnPlayerWalletUpdated.Invoke(*wallet);
}

void PlayerWallet::SetPlayerCurrency(const Currency::CurrencyId& currency, int32_t amount) {
    (*wallet)[&currency] = amount;
    OnPlayerWalletUpdated.Invoke(*wallet);
}

int32_t PlayerWallet::GetPlayerCurrency(const Currency::CurrencyId& currency) const {
    auto it = wallet->find(&currency);
    return it != wallet->end() ? it->second : 0;
}

// An absent currency counts as 0, so an amount of 0 is always affordable and 1 is not.
bool PlayerWallet::HasEnoughCurrency(int32_t amount, const Currency::CurrencyId& currency) const {
    return GetPlayerCurrency(currency) >= amount;
}

PlayerInventory::PlayerInventory(const PlayerModel& model) {
    SetData(model.InventoryItems);
}

void PlayerInventory::SetData(const NetworkBackend::InventoryMap& items) {
    inventoryItems = items;
    GenerateEquipmentLookup();
}

void PlayerInventory::GenerateEquipmentLookup() {
    // Cleared before the game data check, so without game data the lookup is empty rather than
    // stale.
    equipmentsLookup.clear();
    auto* gameData = SharedContext::Get<GameDataManager>();
    if (gameData == nullptr)
        return;
    auto order = gameData->GetAllEquipmentsToOrderNumber();
    for (const auto& [id, item] : inventoryItems) {
        // Consumables pass as well as equipment, but an item with amount 0 or less is left out.
        if ((item.Type != RewardTypeEnum::Equipment && item.Type != RewardTypeEnum::Consumable) || item.Amount <= 0)
            continue;
        std::shared_ptr<const GameData::IEquipmentData> data;
        if (!gameData->TryGetEquipmentData(id, data) || data == nullptr)
            continue;
        const int32_t* position = order.Find(data->GetEquipmentId());
        // The bundle takes its own copy of the item, and an item without a known position gets
        // order number 0. Entries follow the inventory's order; nothing is sorted by that number
        // here.
        equipmentsLookup[data->GetSocketType()].push_back({data, item, position != nullptr ? *position : 0});
    }
}

int PlayerInventory::GetPlayerSkinOwned() const {
    auto* gameData = SharedContext::Get<GameDataManager>();
    if (gameData == nullptr)
        return 0;
    int owned = 0;
    for (const auto& [id, item] : inventoryItems) {
        std::shared_ptr<const GameData::SkinData> skin;
        if (gameData->TryGetSkinById(id, skin))
            ++owned;
    }
    return owned;
}

bool PlayerInventory::TryGetEquipmentBundleInfos(NetworkBackend::EquipmentSocketTypeEnum socket,
                                                 std::vector<EquipmentBundleInfo>& infos) const {
    auto it = equipmentsLookup.find(socket);
    // A socket without owned equipment has no entry at all, so false also means the output list is
    // empty.
    if (it == equipmentsLookup.end()) {
        infos.clear();
        return false;
    }
    infos = it->second;
    return true;
}

bool PlayerInventory::TryGetInventoryItem(const std::string& id, NetworkBackend::InventoryModel& item) const {
    const auto* found = inventoryItems.Find(id);
    if (found == nullptr)
        return false;
    // Written only on success; for an unknown id the caller's item keeps its old value.
    item = *found;
    return true;
}

int PlayerMatchProgression::GetPlayerMatchPlayed() const {
    return PlayerPlaceholders::MatchesPlayed();
}

}  // namespace Korvel::Hushling::UserData
