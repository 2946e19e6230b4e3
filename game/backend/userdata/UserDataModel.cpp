/*
 * Keeps the signed-in player's profile, wallet, inventory, progression and equipment, and tells
 * listeners when the name, level or equipment changes. SetPlayerData fills all the parts from one
 * backend answer. Until that has run the part pointers are null, so the name, level and tutorial
 * methods check PlayerData first. Setters change the local record before raising the event, so a
 * listener reads the new value. UpdatePlayerName and MockPlayerWithPlayerId finish later, in
 * backend answers that use aliveToken to tell whether this object still exists.
 */
#include "game/backend/userdata/UserDataModel.h"

#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/userdata/PlayerPlaceholders.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/players/avatar/AvatarPartType.h"
#include "game/stage/boosters/BoosterType.h"

namespace Korvel::Hushling::UserData {

using NetworkBackend::EquipmentSocketTypeEnum;
using Utilities::DebugLogHelper;

UserDataModel::UserDataModel() = default;

UserDataModel::~UserDataModel() = default;

void UserDataModel::SetPlayerData(const PlayerModel& model) {
    // Each part is a new object, so a raw pointer taken from the old PlayerData or PlayerWallet is
    // dead after this. The events wait until all five parts are replaced, so a handler never sees
    // a mix of old and new player. PlayerNameUpdated is not raised here; a caller that needs it
    // raises it itself.
    PlayerData = std::make_unique<UserData::PlayerData>(model);
    PlayerWallet = std::make_unique<UserData::PlayerWallet>(model);
    PlayerInventory = std::make_unique<UserData::PlayerInventory>(model);
    PlayerMatchProgression = std::make_unique<UserData::PlayerMatchProgression>(model);
    PlayerEquipmentData = Generic::NetworkBackend::PlayerEquipmentData(model);
    RaiseEquipmentUpdated();
    PlayerMasterLevelUpdated.Invoke(PlayerData->MasterLevel);
}

void UserDataModel::UpdatePlayerName(const std::string& name, std::function<void(bool)> callback) {
    // One rename runs at a time: a newer call cancels the one in flight before its pointer is
    // overwritten below.
    if (updatePlayerNameBackendRequest != nullptr && updatePlayerNameBackendRequest->IsRequesting())
        updatePlayerNameBackendRequest->CancelTheRequest();
    // Without a player the request still goes out, with an empty id.
    std::string id = PlayerData != nullptr ? PlayerData->Id : std::string{};
    updatePlayerNameBackendRequest = std::make_shared<NetworkBackend::UpdatePlayerNameBackendRequest>(
        id, name,
        [this, alive = std::weak_ptr<int>(aliveToken), callback = std::move(callback)](
            bool success, const NetworkBackend::UpdatePlayerNameBackendRequest::Answer* answer) {
            // Must stay the first check, since every later step reaches through `this`, which
            // dangles once the model is gone. In that case the caller's callback is not called at
            // all.
            if (alive.expired())
                return;
            // Success needs all four: the transport worked, an answer came, the backend accepted
            // it, and it carries data. Anything less takes the failure path below and leaves the
            // name alone.
            if (success && answer != nullptr && answer->IsSuccess && answer->Data) {
                // Uses the name in the answer, which may differ from the one asked for; an answer
                // without a name sets an empty one.
                SetPlayerName(answer->Data->Name.value_or(""));
                DebugLogHelper::Log("Set user name successfully");
                if (callback)
                    callback(true);
                return;
            }
            DebugLogHelper::LogError("Set user name request from the backend has failed.");
            if (callback)
                callback(false);
        });
    updatePlayerNameBackendRequest->RequestToBackend();
}

void UserDataModel::SetPlayerName(const std::string& name) {
    if (PlayerData == nullptr)
        return;
    PlayerData->SetName(name);
    PlayerNameUpdated.Invoke(name);
}

void UserDataModel::UpdatePlayerMasterLevel(int32_t level) {
    if (PlayerData == nullptr)
        return;
    PlayerData->SetMasterLevel(level);
    PlayerMasterLevelUpdated.Invoke(level);
}

std::string UserDataModel::GetPlayerRank() const {
    return PlayerPlaceholders::Rank();
}

bool UserDataModel::IsPremiumAccountActivate() const {
    return isPremiumAccountActivate || PlayerPlaceholders::IsPremium();
}

void UserDataModel::SetWeapon(const std::string& id) {
    PlayerEquipmentData.SetWeaponId(id);
    RaiseEquipmentUpdated();
}

void UserDataModel::SetBooster(const std::string& id, Team::PlayerTeam team) {
    if (team == Team::PlayerTeam::Seeker)
        PlayerEquipmentData.SetSeekerBoosterId(id);
    else if (team == Team::PlayerTeam::Hider)
        PlayerEquipmentData.SetHiderBoosterId(id);
    else
        return;
    RaiseEquipmentUpdated();
}

void UserDataModel::SetCatchingEffect(const std::string& id) {
    PlayerEquipmentData.SetCatchingEffectId(id);
    RaiseEquipmentUpdated();
}

void UserDataModel::SetSkin(const std::string& id, const Avatar::AvatarPartType& part) {
    // Parts are told apart by address, not by value, so the caller must pass the static
    // AvatarPartType objects themselves. A copy of Hat matches none of the branches.
    if (&part == &Avatar::AvatarPartType::Hat)
        PlayerEquipmentData.SetHatId(id);
    else if (&part == &Avatar::AvatarPartType::UpperBody)
        PlayerEquipmentData.SetUpperBodyId(id);
    else if (&part == &Avatar::AvatarPartType::LowerBody)
        PlayerEquipmentData.SetLowerBodyId(id);
    else
        return;
    RaiseEquipmentUpdated();
}

void UserDataModel::SetEquipments(const std::map<EquipmentSocketTypeEnum, std::string>& sockets,
                                  const std::vector<std::string>& favoriteIds) {
    // Sockets absent from the map keep their present id, while the favourites are replaced as a
    // whole. Listeners get one event after all the writes, not one for each socket.
    for (const auto& [socket, id] : sockets)
        PlayerEquipmentData.SetData(socket, id);
    PlayerEquipmentData.SetFavoriteIds(std::make_shared<std::vector<std::string>>(favoriteIds));
    RaiseEquipmentUpdated();
}

void UserDataModel::SetEquipment(const NetworkBackend::EquipmentModel& equipment,
                                 const NetworkBackend::FavoriteEquipmentsMap& favorites) {
    PlayerEquipmentData.SetData(equipment, favorites);
    RaiseEquipmentUpdated();
}

void UserDataModel::SetEquipmentPreset(const Generic::NetworkBackend::PlayerEquipmentData& equipment) {
    PlayerEquipmentData = equipment;
}

bool UserDataModel::HasFinishedTutorial(const std::string& tutorialId) const {
    // An empty id, no player yet, or a player without a tutorial list all count as not finished.
    return !tutorialId.empty() && PlayerData != nullptr && PlayerData->Tutorials &&
           PlayerData->Tutorials->Contains(tutorialId);
}

void UserDataModel::MockPlayerWithIndex(int index) {
    // Valid indexes are 0 to 4, matching the five entries of UserList; index 2 gives
    // "userHushling3", and 5 is refused before the array is read.
    if (index < 0 || index >= 5) {
        DebugLogHelper::LogError("UserDataModel: no development user " + std::to_string(index));
        return;
    }
    Settings::PlayerPrefs::SetString("UserID", UserList[index]);
    PlayerModel model;
    model.Id = UserList[index];
    model.Name = UserList[index];
    // Replaces the profile only: wallet, inventory, progression and equipment stay as they were,
    // and may still be null.
    PlayerData = std::make_unique<UserData::PlayerData>(model);
    PlayerNameUpdated.Invoke(PlayerData->Name);
}

void UserDataModel::MockPlayerWithPlayerId(const std::string& playerId) {
    auto request = std::make_shared<NetworkBackend::GetPlayerByIdBackendRequest>(
        playerId, [this, alive = std::weak_ptr<int>(aliveToken)](
                      bool success, const NetworkBackend::GetPlayerByIdBackendRequest::Answer* answer) {
            // A failed lookup ends silently and keeps the current player. The expiry test comes
            // first because the code below uses `this`.
            if (alive.expired() || !success || answer == nullptr || !answer->IsSuccess || !answer->Data)
                return;
            SetPlayerData(*answer->Data);
            // SetPlayerData announces equipment and level but not the name, so it is announced
            // here.
            PlayerNameUpdated.Invoke(PlayerData->Name);
        });
    // The member keeps the request referenced after this function returns.
    mockRequest = request;
    request->RequestToBackend();
}

void UserDataModel::MockEquipment() {
    PlayerEquipmentData = Generic::NetworkBackend::PlayerEquipmentData(
        "slaughtermachine", "SK-H-013", "SK-UB-013", "SK-LB-013",
        std::string(Booster::BoosterType::Decoy.ShortName()), std::string(Booster::BoosterType::Scanner.ShortName()),
        "default", std::make_shared<std::vector<std::string>>());
    RaiseEquipmentUpdated();
}

}  // namespace Korvel::Hushling::UserData
