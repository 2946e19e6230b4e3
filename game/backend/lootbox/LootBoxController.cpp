/*
 * Opens a loot box through the backend. Open checks the price against the local wallet and needs a
 * player id before it sends the request; the answer then updates the wallet and inventory, and
 * OnOpenLootBoxFinished reports the backend's result. The local check only avoids pointless
 * requests, as the new balances come from the answer.
 */
#include "game/backend/lootbox/LootBoxController.h"

#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/LootBoxData.h"

namespace Korvel::Hushling::LootBox {

using NetworkBackend::OpenLootBoxBackendRequest;
using Utilities::DebugLogHelper;

LootBoxController::LootBoxController(GameData::GameDataManager* gameData, UserData::UserDataManager* userData)
    : userDataManager(userData) {
    gameDataManager.Reset(gameData);
}

LootBoxController::~LootBoxController() = default;

bool LootBoxController::CanOpen(const std::string& lootBoxId) {
    auto* gameData = gameDataManager.Get();
    std::shared_ptr<const GameData::LootBoxData> box;
    if (gameData == nullptr || !gameData->TryGetLootBoxData(lootBoxId, box) || box == nullptr ||
        box->CurrencyID == nullptr)
        return false;
    auto* user = userDataManager != nullptr ? userDataManager->UserData() : nullptr;
    // Without user data or a wallet the balance counts as 0, so a box priced 100 is refused while
    // one priced 0 passes; Open still stops the latter if there is no player id.
    int balance = user != nullptr && user->PlayerWallet != nullptr
                      ? user->PlayerWallet->GetPlayerCurrency(*box->CurrencyID)
                      : 0;
    if (balance >= box->Price)
        return true;
    DebugLogHelper::Log("Loot box: Player doesn't have enough currency to open loot box id - " + lootBoxId);
    return false;
}

void LootBoxController::Open(const std::string& lootBoxId) {
    if (lootBoxId.empty()) {
        DebugLogHelper::LogError("LootBoxController: Open was called but loot box id is null !!");
        return;
    }
    if (!CanOpen(lootBoxId))
        return;
    auto* user = userDataManager != nullptr ? userDataManager->UserData() : nullptr;
    std::string playerId = user != nullptr && user->PlayerData != nullptr ? user->PlayerData->Id : std::string{};
    if (playerId.empty()) {
        DebugLogHelper::LogError("LootBoxController: Open was called but player id is null !!");
        return;
    }
    openLootBoxBackendRequest = std::make_shared<OpenLootBoxBackendRequest>(
        lootBoxId, playerId,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const OpenLootBoxBackendRequest::Answer* answer) {
            // Must come before any member is used: an expired token means this controller was
            // destroyed while the request was under way.
            if (alive.expired())
                return;
            if (!success || answer == nullptr) {
                DebugLogHelper::LogError("LootBoxController: Open command has failed due to network error");
                return;
            }
            // Read again because the user data may have been replaced or dropped since the request
            // was sent.
            auto* current = userDataManager != nullptr ? userDataManager->UserData() : nullptr;
            if (!answer->IsSuccess || !answer->Data || current == nullptr) {
                DebugLogHelper::LogError("Backend: Open loot box has failed.");
                OnOpenLootBoxFinished.Invoke(false);
                return;
            }
            // The wallet is set from the answer's balances, with no local subtraction of the
            // price.
            current->PlayerWallet->SetPlayerWallet(answer->Data->Wallets);
            // The item list is optional, and its absence leaves the inventory unchanged.
            if (answer->Data->InventoryItems)
                current->PlayerInventory->SetData(*answer->Data->InventoryItems);
            DebugLogHelper::Log("LootBoxController: Successfully open loot box");
            // Raised last, so listeners find the wallet and inventory already updated.
            OnOpenLootBoxFinished.Invoke(true);
        });
    openLootBoxBackendRequest->RequestToBackend();
}

}  // namespace Korvel::Hushling::LootBox
