#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::GameData {
class GameDataManager;
struct SkinSetData;
}  // namespace Korvel::Hushling::GameData
namespace Korvel::Hushling::UserData {
class UserDataManager;
class UserDataModel;
}  // namespace Korvel::Hushling::UserData
namespace Korvel::Hushling::NetworkBackend {
struct EquipEquipmentModel;
}
namespace Korvel::Generic::NetworkBackend {
template <class T>
class EventResponseModel;
}
namespace Korvel::Generic::NetworkBackend {
class NetworkBackendRequestBase;
}

namespace Korvel::Hushling::Equipment {

// The signed-in player's loadout and the questions asked about loadouts: ids resolved into presets through the
// game data (an empty or unknown id gives none), the skins and extras an avatar wears, owned amounts, and changes
// applied locally first and then saved to the backend's preset "1" and favourites list "1". A refused save shows
// its error and reads the backend's loadout back; a save lost in transport changes nothing further. Main thread
// only.
class EquipmentManager {
public:
    using PlayerEquipmentData = Generic::NetworkBackend::PlayerEquipmentData;
    using Socket = NetworkBackend::EquipmentSocketTypeEnum;
    // Skin asset names (hat, upper body, lower body, each when known) and extra-part asset names.
    using SkinLists = std::pair<std::vector<std::string>, std::vector<std::string>>;

    EquipmentManager(GameData::GameDataManager* gameData, UserData::UserDataManager* userData);
    ~EquipmentManager();
    EquipmentManager(const EquipmentManager&) = delete;
    EquipmentManager& operator=(const EquipmentManager&) = delete;

    Engine::Event<const std::shared_ptr<const EquipmentPreset>&> EquipmentUpdated;

    // Follows this user's equipment from now on (and no other user's).
    void Setup(UserData::UserDataModel* data);
    void OnEquipmentUpdated(const PlayerEquipmentData& data);
    void CreateMyPreset(const PlayerEquipmentData& data);
    std::shared_ptr<const EquipmentPreset> GetMyPreset() const { return myPreset; }
    // The signed-in user's live record; nullptr without one.
    PlayerEquipmentData* GetMyPresetData() const;
    std::shared_ptr<const EquipmentPreset> CreatePreset(const PlayerEquipmentData& data) const;
    // The preset a match character carries: CreatePreset, with the game data's default weapon in place of a
    // weapon that is missing or unknown (a peer's loadout may name one this client's game data lacks), logged.
    std::shared_ptr<const EquipmentPreset> CreateMatchPreset(const PlayerEquipmentData& data) const;
    void Dispose();

    static bool IsWeaponDifferent(const EquipmentPreset& a, const EquipmentPreset& b);
    static bool IsSkinDifferent(const EquipmentPreset& a, const EquipmentPreset& b);
    static bool IsSkinDifferent(const PlayerEquipmentData& a, const PlayerEquipmentData& b);

    SkinLists GetSkinsFromEquipmentPreset(const PlayerEquipmentData& data) const;
    bool IsEquipFullSkinSet(const PlayerEquipmentData& data) const;
    static bool IsPresetHaveSkin(const std::string& skinId, const PlayerEquipmentData& data);
    std::shared_ptr<const GameData::SkinSetData> GetFullSetSkinFromPreset(const PlayerEquipmentData& data) const;

    bool TryGetEquipmentAmount(const std::string& id, int& amount) const;
    bool TryGetEquipmentAmount(Socket socket, int& amount) const;

    static bool CanChangeWeapon(const std::string& id) { return !id.empty(); }
    static bool CanChangeBooster(const std::string&) { return true; }
    static bool CanChangeCatchingEffect(const std::string& id) { return !id.empty(); }
    static bool CanChangeSkin(const std::string& id) { return !id.empty(); }

    void ChangeWeapon(const std::string& id);
    void ChangeBooster(const std::string& id, Team::PlayerTeam team);
    void ChangeCatchingEffect(const std::string& id);
    void ChangeSkin(const std::string& id);
    void SetEquipments(const std::map<Socket, std::string>* toSetSockets,
                       const std::vector<std::string>* toSetFavoriteIds);
    void GetEquipmentFromBackend();

private:
    using Answer = Generic::NetworkBackend::EventResponseModel<NetworkBackend::EquipEquipmentModel>;

    UserData::UserDataModel* User() const;
    std::string PlayerId() const;
    void SetEquippedIdToBackend(Socket socket, const std::string& id);
    void SetEquippedIdsToBackend(const std::map<Socket, std::string>& idLookup,
                                 const std::vector<std::string>& favoriteIds);
    void OnEquipEquipmentResponse(bool networkSuccess, const Answer* response);
    void Detach();
    void Keep(std::shared_ptr<Generic::NetworkBackend::NetworkBackendRequestBase> request);

    GameData::GameDataManager* gameDataManager;
    UserData::UserDataManager* userDataManager;
    UserData::UserDataModel* subscribedTo = nullptr;
    std::shared_ptr<const EquipmentPreset> myPreset;
    std::vector<std::shared_ptr<Generic::NetworkBackend::NetworkBackendRequestBase>> requests;
    // Answers that arrive after Dispose or after the manager is gone find this expired and do nothing.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

}  // namespace Korvel::Hushling::Equipment
