/*
 * Turns the user's equipment record, which holds ids, into presets of game-data records, and sends
 * equipment changes to the backend. Setup builds the first preset and subscribes to the user
 * model; each update from the model then rebuilds the preset and is announced to listeners. A
 * change goes to the local model first and to the backend second; if the backend refuses it, the
 * stored equipment is fetched to replace the local one. Requests are held while they run, and
 * their callbacks test a shared token so that answers arriving after Dispose or destruction are
 * dropped.
 */
#include "game/players/equipment/EquipmentManager.h"

#include <algorithm>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/CatchingEffectData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/SkinData.h"
#include "game/match/gamedata/WeaponData.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Equipment {

using Generic::NetworkBackend::PlayerEquipmentData;
using NetworkBackend::EquipEquipmentBackendRequest;
using NetworkBackend::EquipMultipleEquipmentBackendRequest;
using NetworkBackend::GetEquipmentBackendRequest;

// The part type is the key a skin is stored under, so a null skin or one without a type is ignored
// and the preset keeps what it had. A part therefore cannot be emptied through this method.
void EquipmentPreset::SetSkin(SkinRef skin) {
    if (skin == nullptr || skin->Type == nullptr)
        return;
    SkinByParts_.Set(skin->Type, std::move(skin));
}

namespace {
// Treats an unset id and an empty one as equal, so that comparisons see both as nothing worn. The
// static string gives the returned reference something lasting to point to.
const std::string& IdOr(const PlayerEquipmentData::Id& id) {
    static const std::string none;
    return id ? *id : none;
}
// A missing record reads as an empty id, so two missing records compare as equal. The reference
// points into the record and is good only while that record lives.
template <class R>
const std::string& RecordId(const std::shared_ptr<const R>& record) {
    static const std::string none;
    return record ? record->ID : none;
}
}  // namespace

// Both managers are borrowed. The destructor still asks userDataManager for the current user, so
// that manager must outlive this one unless Dispose has cleared the pointer first.
EquipmentManager::EquipmentManager(GameData::GameDataManager* gameData, UserData::UserDataManager* userData)
    : gameDataManager(gameData), userDataManager(userData) {}

EquipmentManager::~EquipmentManager() {
    Detach();
}

void EquipmentManager::Setup(UserData::UserDataModel* data) {
    // A new sign-in makes a new user record: the old one must no longer reach this manager.
    Detach();
    // Null data ends the subscription but leaves the last preset in place.
    if (data == nullptr)
        return;
    // The first preset is stored without raising EquipmentUpdated; listeners hear of later updates
    // only.
    myPreset = CreatePreset(data->PlayerEquipmentData);
    data->EquipmentUpdated.Subscribe(this, &EquipmentManager::OnEquipmentUpdated);
    subscribedTo = data;
}

void EquipmentManager::Detach() {
    // The remembered model may already be gone, so its address is compared with the current user's
    // before it is dereferenced. If they differ, the pointer is just forgotten.
    if (subscribedTo != nullptr && userDataManager != nullptr && userDataManager->UserData() == subscribedTo)
        subscribedTo->EquipmentUpdated.Unsubscribe(this, &EquipmentManager::OnEquipmentUpdated);
    subscribedTo = nullptr;
}

void EquipmentManager::OnEquipmentUpdated(const PlayerEquipmentData& data) {
    // Stored before the event, so a listener that asks this manager for its preset gets the new
    // one.
    myPreset = CreatePreset(data);
    EquipmentUpdated.Invoke(myPreset);
}

// Rebuilds the preset silently, where OnEquipmentUpdated would also notify the listeners.
void EquipmentManager::CreateMyPreset(const PlayerEquipmentData& data) {
    myPreset = CreatePreset(data);
}

void EquipmentManager::Dispose() {
    // Has to come before userDataManager is cleared, since Detach needs it to decide whether it
    // can unsubscribe.
    Detach();
    EquipmentUpdated.Clear();
    gameDataManager = nullptr;
    userDataManager = nullptr;
    myPreset.reset();
    // Replacing the token drops the old one, so the weak pointers held by callbacks already sent
    // expire. Those callbacks then return without touching the manager.
    aliveToken = std::make_shared<int>(0);
}

UserData::UserDataModel* EquipmentManager::User() const {
    return userDataManager != nullptr ? userDataManager->UserData() : nullptr;
}

std::string EquipmentManager::PlayerId() const {
    auto* user = User();
    return user != nullptr && user->PlayerData != nullptr ? user->PlayerData->Id : std::string();
}

// Points at the user's live record, not a copy, so it must not be kept beyond that user model's
// life.
PlayerEquipmentData* EquipmentManager::GetMyPresetData() const {
    auto* user = User();
    return user != nullptr ? &user->PlayerEquipmentData : nullptr;
}

// Resolves each id against the game data. An unset, empty or unknown id, or a missing game data
// manager, leaves that slot null instead of failing, so readers of a preset have to expect null
// records.
std::shared_ptr<const EquipmentPreset> EquipmentManager::CreatePreset(const PlayerEquipmentData& data) const {
    const GameData::GameDataManager* gd = gameDataManager;
    auto skin = [&](const PlayerEquipmentData::Id& id) -> EquipmentPreset::SkinRef {
        return gd != nullptr && id && !id->empty() ? gd->GetSkinById(*id) : nullptr;
    };
    auto booster = [&](const PlayerEquipmentData::Id& id) -> EquipmentPreset::BoosterRef {
        return gd != nullptr && id && !id->empty() ? gd->GetBoosterData(*id) : nullptr;
    };
    EquipmentPreset::WeaponRef weapon =
        gd != nullptr && data.WeaponId() && !data.WeaponId()->empty() ? gd->GetWeaponInfo(*data.WeaponId()) : nullptr;
    EquipmentPreset::EffectRef effect = gd != nullptr && data.CatchingEffectId() && !data.CatchingEffectId()->empty()
                                            ? gd->GetCatchingEffectData(*data.CatchingEffectId())
                                            : nullptr;
    std::vector<EquipmentPreset::FavoriteRef> favorites;
    if (gd != nullptr)
        for (const auto& id : data.FavoriteIdsValues()) {
            std::shared_ptr<const GameData::IEquipmentData> found;
            // Unresolved favourites are left out without a gap: if x is unknown, the ids a, x, c
            // give a list of two, a and c. A position in this list therefore need not match the
            // position in the saved ids.
            if (!id.empty() && gd->TryGetEquipmentData(id, found) && found != nullptr)
                favorites.push_back(std::move(found));
        }
    return std::make_shared<const EquipmentPreset>(weapon, skin(data.HatId()), skin(data.UpperBodyId()),
                                                   skin(data.LowerBodyId()), booster(data.HiderBoosterId()),
                                                   booster(data.SeekerBoosterId()), effect, std::move(favorites));
}

// Like CreatePreset, but falls back to the default weapon when the player's own does not resolve.
// The result can still lack a weapon if there is no game data or no usable default.
std::shared_ptr<const EquipmentPreset> EquipmentManager::CreateMatchPreset(const PlayerEquipmentData& data) const {
    auto preset = CreatePreset(data);
    const GameData::GameDataManager* gd = gameDataManager;
    if (preset->Weapon() != nullptr || gd == nullptr)
        return preset;
    std::string id;
    auto weapon = gd->TryGetDefaultEquipmentId(NetworkBackend::EquipmentSocketTypeEnum::Weapon, id)
                      ? gd->GetWeaponInfo(id)
                      : nullptr;
    // The warning is for an id that was given but not found; a player with no weapon id gets the
    // default quietly. The id comes from the record, so at most 64 characters of it go into the
    // log.
    if (data.WeaponId() && !data.WeaponId()->empty())
        Engine::Log::Warning("EquipmentManager: the weapon \"" + data.WeaponId()->substr(0, 64) +
                             "\" is not in the game data; the default weapon \"" + id + "\" is carried");
    if (weapon == nullptr)
        return preset;
    // CreatePreset returns a const preset, so the weapon is set on a copy, which becomes const
    // again on return.
    auto copy = std::make_shared<EquipmentPreset>(*preset);
    copy->SetWeapon(std::move(weapon));
    return copy;
}

bool EquipmentManager::IsWeaponDifferent(const EquipmentPreset& a, const EquipmentPreset& b) {
    return RecordId(a.Weapon()) != RecordId(b.Weapon());
}

// Compares the three worn parts by record ID, so two separately loaded records of one skin count
// as the same. Weapon, boosters and favourites play no part.
bool EquipmentManager::IsSkinDifferent(const EquipmentPreset& a, const EquipmentPreset& b) {
    for (const auto* part :
         {&Avatar::AvatarPartType::Hat, &Avatar::AvatarPartType::UpperBody, &Avatar::AvatarPartType::LowerBody})
        if (RecordId(a.GetSkin(*part)) != RecordId(b.GetSkin(*part)))
            return true;
    return false;
}

// Works on the raw ids without game data. An unknown hat id against no hat is a difference here,
// while presets built from the same two records have a null hat in both and compare as equal.
bool EquipmentManager::IsSkinDifferent(const PlayerEquipmentData& a, const PlayerEquipmentData& b) {
    return IdOr(a.HatId()) != IdOr(b.HatId()) || IdOr(a.UpperBodyId()) != IdOr(b.UpperBodyId()) ||
           IdOr(a.LowerBodyId()) != IdOr(b.LowerBodyId());
}

// The first list gets one asset name per resolved skin, in the order hat, upper body, lower body.
// The second gathers each skin's additional parts in that order, followed by the special parts of
// a complete set.
EquipmentManager::SkinLists EquipmentManager::GetSkinsFromEquipmentPreset(const PlayerEquipmentData& data) const {
    SkinLists lists;
    if (gameDataManager == nullptr)
        return lists;
    for (const auto* id : {&data.HatId(), &data.UpperBodyId(), &data.LowerBodyId()}) {
        // The loop variable points to an optional: *id is the optional itself and **id the text in
        // it.
        if (!*id || (*id)->empty())
            continue;
        auto skin = gameDataManager->GetSkinById(**id);
        if (skin == nullptr)
            continue;
        lists.first.push_back(skin->AssetName);
        lists.second.insert(lists.second.end(), skin->AdditionalParts.begin(), skin->AdditionalParts.end());
    }
    if (auto set = GetFullSetSkinFromPreset(data))
        lists.second.insert(lists.second.end(), set->SpecialParts.begin(), set->SpecialParts.end());
    return lists;
}

// The hat decides which set is tested, so without a known hat there is no full set. Each skin of
// that set must be worn, but other parts are free: if the set is h1 and u1, then h1, u1 and an
// unrelated l9 still count as full.
bool EquipmentManager::IsEquipFullSkinSet(const PlayerEquipmentData& data) const {
    if (gameDataManager == nullptr || !data.HatId() || data.HatId()->empty())
        return false;
    auto hat = gameDataManager->GetSkinById(*data.HatId());
    if (hat == nullptr)
        return false;
    for (const auto& skin : gameDataManager->GetAllSkinsInSet(hat->SkinSetId))
        if (skin == nullptr || !IsPresetHaveSkin(skin->ID, data))
            return false;
    return true;
}

// Looks at all three parts without regard to the skin's type. An empty skinId matches any unset
// part, because both read as an empty string.
bool EquipmentManager::IsPresetHaveSkin(const std::string& skinId, const PlayerEquipmentData& data) {
    return IdOr(data.HatId()) == skinId || IdOr(data.UpperBodyId()) == skinId || IdOr(data.LowerBodyId()) == skinId;
}

std::shared_ptr<const GameData::SkinSetData> EquipmentManager::GetFullSetSkinFromPreset(
    const PlayerEquipmentData& data) const {
    if (!IsEquipFullSkinSet(data))
        return nullptr;
    // The check above has already established that the game data manager and the hat id exist, so
    // they are used here without another test.
    auto hat = gameDataManager->GetSkinById(*data.HatId());
    return hat != nullptr ? gameDataManager->GetSkinSetById(hat->SkinSetId) : nullptr;
}

bool EquipmentManager::TryGetEquipmentAmount(const std::string& id, int& amount) const {
    // Set before any check, so after a failure -1 means unknown, which differs from an item that
    // is listed with an amount of 0.
    amount = -1;
    auto* user = User();
    if (user == nullptr || user->PlayerInventory == nullptr)
        return false;
    NetworkBackend::InventoryModel item;
    if (!user->PlayerInventory->TryGetInventoryItem(id, item))
        return false;
    amount = item.Amount;
    return true;
}

// Finds the id worn in the socket and leaves the count to the overload above. An empty socket
// gives false and -1.
bool EquipmentManager::TryGetEquipmentAmount(Socket socket, int& amount) const {
    amount = -1;
    auto* data = GetMyPresetData();
    if (data == nullptr)
        return false;
    auto id = data->GetEquipmentId(socket);
    if (!id || id->empty())
        return false;
    return TryGetEquipmentAmount(*id, amount);
}

// The local model changes at once, without waiting for the backend, and the save follows. The
// other single-item changes keep the same order.
void EquipmentManager::ChangeWeapon(const std::string& id) {
    auto* user = User();
    if (user == nullptr)
        return;
    user->SetWeapon(id);
    SetEquippedIdToBackend(Socket::Weapon, id);
}

void EquipmentManager::ChangeBooster(const std::string& id, Team::PlayerTeam team) {
    auto* user = User();
    if (user == nullptr)
        return;
    // Any team but Seeker saves the hider's socket; the local record follows the same rule, so what is shown and
    // what is saved never differ.
    const bool seeker = team == Team::PlayerTeam::Seeker;
    user->SetBooster(id, seeker ? Team::PlayerTeam::Seeker : Team::PlayerTeam::Hider);
    SetEquippedIdToBackend(seeker ? Socket::SeekerBooster : Socket::HiderBooster, id);
}

void EquipmentManager::ChangeCatchingEffect(const std::string& id) {
    auto* user = User();
    if (user == nullptr)
        return;
    user->SetCatchingEffect(id);
    SetEquippedIdToBackend(Socket::CatchingEffect, id);
}

void EquipmentManager::ChangeSkin(const std::string& id) {
    auto* user = User();
    if (user == nullptr || gameDataManager == nullptr)
        return;
    auto skin = id.empty() ? nullptr : gameDataManager->GetSkinById(id);
    // The skin's type picks both the local part and the backend socket, so an id the game data
    // does not know, or a skin without a type, cannot be placed and is ignored before anything
    // changes.
    if (skin == nullptr || skin->Type == nullptr)
        return;
    user->SetSkin(id, *skin->Type);
    SetEquippedIdToBackend(skin->Type->SkinSocketType(), id);
}

// Both containers are required: if either pointer is null, neither sockets nor favourites change.
// A caller with nothing for one of them passes an empty container.
void EquipmentManager::SetEquipments(const std::map<Socket, std::string>* toSetSockets,
                                     const std::vector<std::string>* toSetFavoriteIds) {
    auto* user = User();
    if (toSetSockets == nullptr || toSetFavoriteIds == nullptr || user == nullptr)
        return;
    // The caller's containers may be the user's own: copy before the local change raises events.
    std::map<Socket, std::string> sockets = *toSetSockets;
    std::vector<std::string> favorites = *toSetFavoriteIds;
    user->SetEquipments(sockets, favorites);
    SetEquippedIdsToBackend(sockets, favorites);
}

// Holds a shared reference to the request until it is no longer running. Pruning happens when the
// next request is added, so the last finished one stays in the list until then.
void EquipmentManager::Keep(std::shared_ptr<Generic::NetworkBackend::NetworkBackendRequestBase> request) {
    // Answered or withdrawn requests need no holder any more.
    requests.erase(std::remove_if(requests.begin(), requests.end(), [](const auto& r) { return !r->IsRequesting(); }),
                   requests.end());
    requests.push_back(std::move(request));
}

void EquipmentManager::SetEquippedIdToBackend(Socket socket, const std::string& id) {
    if (id.empty()) {
        Engine::Log::Error("equipmentId cannot be null or empty for SetEquippedIdToBackend().");
        return;
    }
    // The callback captures a raw this together with a weak token, and tests the token before
    // using this. A strong token would keep it alive past Dispose and defeat the test.
    auto request = std::make_shared<EquipEquipmentBackendRequest>(
        PlayerId(), std::string(PlayerEquipmentData::DefaultEquipmentPresetNumber), socket, id,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const Answer* answer) {
            if (!alive.expired())
                OnEquipEquipmentResponse(success, answer);
        });
    request->RequestToBackend();
    Keep(std::move(request));
}

void EquipmentManager::SetEquippedIdsToBackend(const std::map<Socket, std::string>& idLookup,
                                               const std::vector<std::string>& favoriteIds) {
    // The two vectors are parallel: ids[i] belongs to sockets[i], in the order of the map's keys.
    // Any change that skips an entry must skip it in both.
    std::vector<Socket> sockets;
    std::vector<std::string> ids;
    for (const auto& [socket, id] : idLookup) {
        sockets.push_back(socket);
        ids.push_back(id);
    }
    auto request = std::make_shared<EquipMultipleEquipmentBackendRequest>(
        PlayerId(), std::string(PlayerEquipmentData::DefaultEquipmentPresetNumber), sockets, ids,
        std::string(PlayerEquipmentData::DefaultFavoriteNumber), favoriteIds,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const Answer* answer) {
            if (!alive.expired())
                OnEquipEquipmentResponse(success, answer);
        });
    request->RequestToBackend();
    Keep(std::move(request));
}

void EquipmentManager::OnEquipEquipmentResponse(bool networkSuccess, const Answer* response) {
    // Lost in transport: the request queue reports it; the local change stays.
    if (!networkSuccess || response == nullptr)
        return;
    if (response->IsSuccess) {
        Engine::Log::Info("Successfully equip equipments from the backend.");
        return;
    }
    auto* root = ::Korvel::Utilities::SharedContext::Get<MainGame::GameController>();
    if (auto* errors = root != nullptr ? root->GetErrorMessageController() : nullptr)
        errors->ShowError(response->ErrorCode.value_or(""), false, false);
    // The refused change is still in the local model, so the equipment is fetched again to bring
    // it back to what the backend holds.
    GetEquipmentFromBackend();
}

void EquipmentManager::GetEquipmentFromBackend() {
    auto request = std::make_shared<GetEquipmentBackendRequest>(
        PlayerId(), [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const Answer* answer) {
            // A failed fetch leaves the local record as it is and starts no further request, so a
            // failing backend does not cause a loop.
            if (alive.expired() || !success || answer == nullptr || !answer->IsSuccess || !answer->Data)
                return;
            // The user is looked up when the answer arrives, not when the request is sent, because
            // the model may no longer exist by then.
            if (auto* user = User())
                user->SetEquipment(answer->Data->EquippedEquipment, answer->Data->FavoriteEquipments);
        });
    request->RequestToBackend();
    Keep(std::move(request));
}

}  // namespace Korvel::Hushling::Equipment
