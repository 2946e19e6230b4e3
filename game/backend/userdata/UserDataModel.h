#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/backend/network/models/PlayerModel.h"
#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::Avatar {
class AvatarPartType;
}
namespace Korvel::Hushling::NetworkBackend {
class UpdatePlayerNameBackendRequest;
}
namespace Korvel::Generic::NetworkBackend {
class NetworkBackendRequestBase;
}

namespace Korvel::Hushling::UserData {

// The signed-in player's data, made anew at every sign-in (listeners subscribe again after each one).
class UserDataModel {
public:
    UserDataModel();
    ~UserDataModel();
    UserDataModel(const UserDataModel&) = delete;
    UserDataModel& operator=(const UserDataModel&) = delete;

    Engine::Event<const std::string&> PlayerNameUpdated;
    Engine::Event<const Generic::NetworkBackend::PlayerEquipmentData&> EquipmentUpdated;
    Engine::Event<int32_t> PlayerMasterLevelUpdated;

    std::unique_ptr<UserData::PlayerData> PlayerData;
    std::unique_ptr<UserData::PlayerWallet> PlayerWallet;
    Generic::NetworkBackend::PlayerEquipmentData PlayerEquipmentData;
    std::unique_ptr<UserData::PlayerInventory> PlayerInventory;
    std::unique_ptr<UserData::PlayerMatchProgression> PlayerMatchProgression;
    UserData::UserDecision UserDecision;

    static constexpr const char* UserList[5] = {"userHushling1", "userHushling2", "userHushling3", "userHushling4",
                                                "userHushling5"};

    // Builds the parts from the answer, then raises EquipmentUpdated and PlayerMasterLevelUpdated.
    void SetPlayerData(const PlayerModel& model);
    // Renames at the backend; on its answer takes the name it stored and calls back true, else false with the
    // name unchanged. The callback may be empty.
    void UpdatePlayerName(const std::string& name, std::function<void(bool)> callback);
    void SetPlayerName(const std::string& name);
    void UpdatePlayerMasterLevel(int32_t level);
    void SetStageId(const GameMode::StageId* stage) { UserDecision.SelectedStageID = stage; }
    std::string GetPlayerRank() const;
    bool IsPremiumAccountActivate() const;
    void SetPremiumAccount(bool) {}

    void SetWeapon(const std::string& id);
    // Seeker or Hider set their booster; any other team changes nothing.
    void SetBooster(const std::string& id, Team::PlayerTeam team);
    void SetCatchingEffect(const std::string& id);
    // Hat, UpperBody or LowerBody set their socket; any other part changes nothing.
    void SetSkin(const std::string& id, const Avatar::AvatarPartType& part);
    void SetEquipments(const std::map<NetworkBackend::EquipmentSocketTypeEnum, std::string>& sockets,
                       const std::vector<std::string>& favoriteIds);
    void SetEquipment(const NetworkBackend::EquipmentModel& equipment,
                      const NetworkBackend::FavoriteEquipmentsMap& favorites);
    // Replaces the record without an event.
    void SetEquipmentPreset(const Generic::NetworkBackend::PlayerEquipmentData& equipment);

    bool HasFinishedTutorial(const std::string& tutorialId) const;

    // Development operations.
    void MockPlayerWithIndex(int index);
    void MockPlayerWithPlayerId(const std::string& playerId);
    void MockEquipment();
    void Dispose() {}

private:
    void RaiseEquipmentUpdated() { EquipmentUpdated.Invoke(PlayerEquipmentData); }

    std::shared_ptr<NetworkBackend::UpdatePlayerNameBackendRequest> updatePlayerNameBackendRequest;
    std::shared_ptr<Generic::NetworkBackend::NetworkBackendRequestBase> mockRequest;
    bool isPremiumAccountActivate = false;
    // Answers that arrive after the model is gone (a new sign-in replaced it) find this expired and do nothing.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

}  // namespace Korvel::Hushling::UserData
