/*
 * Keeps a loadout as seven optional ids indexed by socket number, plus a shared favourites list
 * that is never null. Data comes in from the backend model, from JSON or through the setters; the
 * query methods then resolve ids against the registered game data or compare two loadouts. Since
 * the favourites sit behind a shared pointer, each method either replaces the list object or
 * writes into it, and holders of the pointer notice the difference.
 */
#include "game/backend/userdata/PlayerEquipmentData.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/IEquipmentData.h"

namespace Korvel::Generic::NetworkBackend {

using Hushling::GameData::GameDataManager;
using Hushling::GameData::IEquipmentData;
using Hushling::Utilities::DebugLogHelper;

// The initializer order must match the socket numbers, because the ids are later read by index:
// hatId lands in ids[1], and Hat is 1.
PlayerEquipmentData::PlayerEquipmentData(Id weaponId, Id hatId, Id upperBodyId, Id lowerBodyId, Id hiderBoosterId,
                                         Id seekerBoosterId, Id catchingEffectId,
                                         std::shared_ptr<std::vector<std::string>> favoriteIds)
    : ids{std::move(weaponId),       std::move(hatId),           std::move(upperBodyId),     std::move(lowerBodyId),
          std::move(hiderBoosterId), std::move(seekerBoosterId), std::move(catchingEffectId)} {
    // Goes through the setter so that a null list becomes an empty one; the other methods
    // dereference FavoriteIds without a check.
    SetFavoriteIds(std::move(favoriteIds));
}

// Delegates to the default constructor first, so the favourites list exists even when SetData
// returns early for want of a preset.
PlayerEquipmentData::PlayerEquipmentData(const Hushling::NetworkBackend::PlayerModel& model) : PlayerEquipmentData() {
    SetData(model);
}

void PlayerEquipmentData::SetFavoriteIds(std::shared_ptr<std::vector<std::string>> list) {
    FavoriteIds = list != nullptr ? std::move(list) : std::make_shared<std::vector<std::string>>();
}

void PlayerEquipmentData::SetData(const Hushling::NetworkBackend::PlayerModel& model) {
    SetData(model.Equipments, model.FavoriteEquipments);
}

void PlayerEquipmentData::SetData(const Hushling::NetworkBackend::EquipmentModel& equipment,
                                  const Hushling::NetworkBackend::FavoriteEquipmentsMap& favorites) {
    const auto* preset = equipment.EquipmentPresets.Find(std::string(DefaultEquipmentPresetNumber));
    if (preset == nullptr) {
        DebugLogHelper::LogError(
            "Fail to get equipmentPresetModel from playerModel.Equipments.EquipmentPresets. We require a player to "
            "have 1 default equipment preset.");
        return;
    }
    // Merges into the current ids: if the preset lists only Hat, the Weapon id from before stays.
    for (const auto& [socket, id] : preset->EquipmentSockets)
        SetData(socket, id);
    const auto* list = favorites.Find(std::string(DefaultFavoriteNumber));
    // Copies into a new list object, so a list handed out earlier keeps its old content and the
    // model's list is not shared.
    FavoriteIds = std::make_shared<std::vector<std::string>>(list != nullptr ? *list : std::vector<std::string>{});
}

void PlayerEquipmentData::SetData(EquipmentSocketTypeEnum socket, Id id) {
    if (IsSocket(socket))
        ids[static_cast<size_t>(socket)] = std::move(id);
}

PlayerEquipmentData::Id PlayerEquipmentData::GetEquipmentId(EquipmentSocketTypeEnum socket) const {
    return IsSocket(socket) ? ids[static_cast<size_t>(socket)] : std::nullopt;
}

std::shared_ptr<const IEquipmentData> PlayerEquipmentData::GetEquipmentData(EquipmentSocketTypeEnum socket) const {
    Id id = GetEquipmentId(socket);
    auto* gameData = ::Korvel::Utilities::SharedContext::Get<GameDataManager>();
    std::shared_ptr<const IEquipmentData> data;
    // None and "" both count as an empty socket here, and the game data is asked only once an id
    // and a manager are present.
    if (!id || id->empty() || gameData == nullptr || !gameData->TryGetEquipmentData(*id, data))
        return nullptr;
    return data;
}

bool PlayerEquipmentData::TryGetPairedWithEquipment(EquipmentSocketTypeEnum socket, std::string& pairedEquipmentId,
                                                    EquipmentSocketTypeEnum& pairedSocketType) const {
    pairedEquipmentId.clear();
    // The outputs are reset before the search, so after a false result Weapon is just a filler;
    // callers must go by the return value.
    pairedSocketType = EquipmentSocketTypeEnum::Weapon;
    auto item = GetEquipmentData(socket);
    // Leaving on an empty pair id also keeps a socket that holds "" from matching in the loop
    // below.
    if (item == nullptr || item->GetUniquePairId().empty())
        return false;
    const std::string& pairId = item->GetUniquePairId();
    for (auto candidate : AllEquipmentSocketTypes) {
        const Id& id = ids[static_cast<size_t>(candidate)];
        if (id && *id == pairId) {
            pairedEquipmentId = *id;
            pairedSocketType = candidate;
            return true;
        }
    }
    return false;
}

bool PlayerEquipmentData::TryGetDifferentSocketsFromTarget(const PlayerEquipmentData& target,
                                                           std::map<EquipmentSocketTypeEnum, Id>& different) const {
    different.clear();
    for (auto socket : AllEquipmentSocketTypes) {
        auto index = static_cast<size_t>(socket);
        // Compares the optionals themselves, so none and "" differ. With Hat "a" here and "b" in
        // the target, the map gets Hat -> "b", the value that would bring this loadout in line.
        if (ids[index] != target.ids[index])
            different[socket] = target.ids[index];
    }
    return !different.empty();
}

bool PlayerEquipmentData::IsFavoriteEquipmentsDifferent(const PlayerEquipmentData& target) const {
    return *FavoriteIds != *target.FavoriteIds;
}

std::string PlayerEquipmentData::GetInfo() const {
    static constexpr std::array<std::string_view, 7> kLabels{"Weapon",       "Hat",          "UpperBody",
                                                             "LowerBody",    "HiderBoster",  "SeekerBoster",
                                                             "CatchingEffect"};
    std::string info;
    for (size_t i = 0; i < ids.size(); ++i)
        info += std::string(kLabels[i]) + " = " + ids[i].value_or("") + "\n";
    return info;
}

PlayerEquipmentData PlayerEquipmentData::Clone() const {
    PlayerEquipmentData copy;
    copy.ids = ids;
    // The list is copied, not the pointer; otherwise editing the clone's favourites would change
    // the original too.
    copy.FavoriteIds = std::make_shared<std::vector<std::string>>(*FavoriteIds);
    return copy;
}

void PlayerEquipmentData::CopyFrom(const PlayerEquipmentData& source) {
    if (&source == this)
        return;
    // Writes into the existing list rather than swapping the pointer, so others holding this
    // object's list see the new favourites.
    ids = source.ids;
    *FavoriteIds = *source.FavoriteIds;
}

bool PlayerEquipmentData::Equals(const PlayerEquipmentData& other) const {
    return ids == other.ids;
}

nlohmann::ordered_json PlayerEquipmentData::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // An unset id is written as null and "" as an empty string, which keeps the two apart.
    for (size_t i = 0; i < ids.size(); ++i)
        json[std::string(kJsonNames[i])] = ids[i] ? nlohmann::ordered_json(*ids[i]) : nlohmann::ordered_json(nullptr);
    json["FavoriteIds"] = *FavoriteIds;
    return json;
}

namespace {
// The constructor's parameters as one record, read with the backend codec (names without regard to case).
struct ConstructorArguments {
    // Indexed by socket number like the loadout's own ids; Members ties each name to its index.
    std::array<std::optional<std::string>, 7> ids;
    std::optional<std::vector<std::string>> favoriteIds;

    template <class V>
    void Members(V& v) {
        v("weaponId", ids[0]);
        v("hatId", ids[1]);
        v("upperBodyId", ids[2]);
        v("lowerBodyId", ids[3]);
        v("hiderBoosterId", ids[4]);
        v("seekerBoosterId", ids[5]);
        v("catchingEffectId", ids[6]);
        v("favoriteIds", favoriteIds);
    }
};
}  // namespace

bool PlayerEquipmentData::TryFromJson(const nlohmann::ordered_json& json, PlayerEquipmentData& out,
                                      std::string& error) {
    if (!json.is_object()) {
        error = "a loadout is a JSON object";
        return false;
    }
    ConstructorArguments arguments;
    if (!Hushling::Json::BackendJson::TryRead(json, arguments, error))
        return false;
    auto& a = arguments.ids;
    // Assigned only after the whole read succeeded, so a failed call leaves `out` as it was.
    out = PlayerEquipmentData(a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                              std::make_shared<std::vector<std::string>>(arguments.favoriteIds.value_or(
                                  std::vector<std::string>{})));
    return true;
}

}  // namespace Korvel::Generic::NetworkBackend
