/*
 * Turns the records of a player agent into JSON text and back, and rejects text whose content
 * could not be used. The constructors with arguments make new records to send; each Read instead
 * fills a default-constructed record from the text and then checks the field its receiver depends
 * on. A failed check is logged and gives an empty optional, so callers need only test the result.
 * EquipmentPresetRecord converts between the loadout class and the plain fields that travel.
 */
#include "game/players/agents/PlayerNetworkData.h"

#include <cmath>
#include <memory>

#include "game/core/utilities/JsonHelper.h"
#include "game/match/protocol/InfoText.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Network {

using Generic::NetworkBackend::PlayerEquipmentData;

EquipmentPresetRecord EquipmentPresetRecord::From(const PlayerEquipmentData& data) {
    EquipmentPresetRecord record;
    record.WeaponId = data.WeaponId();
    record.HatId = data.HatId();
    record.UpperBodyId = data.UpperBodyId();
    record.LowerBodyId = data.LowerBodyId();
    record.HiderBoosterId = data.HiderBoosterId();
    record.SeekerBoosterId = data.SeekerBoosterId();
    record.CatchingEffectId = data.CatchingEffectId();
    record.FavoriteIds = data.FavoriteIdsValues();
    return record;
}

PlayerEquipmentData EquipmentPresetRecord::ToData() const {
    // The seven ids share one type and are passed by position, so a swapped pair would still
    // compile. The favourites go into a new vector, and later changes to the result do not reach
    // this record.
    return PlayerEquipmentData(WeaponId, HatId, UpperBodyId, LowerBodyId, HiderBoosterId, SeekerBoosterId,
                               CatchingEffectId, std::make_shared<std::vector<std::string>>(FavoriteIds));
}

// BoosterAmounts stays empty here; the sender fills it in afterwards.
InstantiatePlayerData::InstantiatePlayerData(std::string playerId, std::string playerName,
                                             const PlayerEquipmentData& preset)
    : BaseNetworkData(GameMode::NewRecord{}),
      PlayerId(std::move(playerId)),
      PlayerName(std::move(playerName)),
      PlayerEquipmentPreset(EquipmentPresetRecord::From(preset)) {}

bool InstantiatePlayerData::TrySerialize(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

std::string InstantiatePlayerData::GetInfo() const {
    return BaseNetworkData::GetInfo() + "EquipmentPreset :\n" + EquipmentData().GetInfo();
}

std::optional<InstantiatePlayerData> InstantiatePlayerData::Read(std::string_view text) {
    InstantiatePlayerData record;
    if (!Utilities::JsonHelper::TryDeserialize(text, record))
        return std::nullopt;
    // The JSON can be well formed and still lack an id. Receivers compare this id with their
    // player's, so a record without one cannot be matched to anybody.
    if (record.PlayerId.empty()) {
        Engine::Log::Error("InstantiatePlayerData: refused a record without a player id");
        return std::nullopt;
    }
    return record;
}

BoosterEffectActionData::BoosterEffectActionData(bool isActive, const Booster::BoosterType* type,
                                                 Utilities::Guid boosterActionId)
    : BaseNetworkData(GameMode::NewRecord{}), IsActive(isActive), Type(type), BoosterActionId(boosterActionId) {}

bool BoosterEffectActionData::TrySerialize(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

std::string BoosterEffectActionData::GetInfo() const {
    // A type without a string value is shown as empty text here.
    const std::string type = Type.StringValue().value_or("");
    return BaseNetworkData::GetInfo() + "IsActive : " + GameMode::InfoText::Bool(IsActive) + "Type : " + type +
           "BoosterActionId : " + BoosterActionId.ToString();
}

std::optional<BoosterEffectActionData> BoosterEffectActionData::Read(std::string_view text) {
    BoosterEffectActionData record;
    if (!Utilities::JsonHelper::TryDeserialize(text, record))
        return std::nullopt;
    // The type can parse as text and still match no booster type. Refusing it here means that a
    // record which was read has a non-null ToEnum, and PlayerRpcController passes that pointer on
    // without testing it.
    if (record.Type.ToEnum() == nullptr) {
        Engine::Log::Error("BoosterEffectActionData: refused the booster type \"" +
                           record.Type.StringValue().value_or("null") + "\"");
        return std::nullopt;
    }
    return record;
}

ActiveWarningSignActionData::ActiveWarningSignActionData(bool isActive, float timeout)
    : BaseNetworkData(GameMode::NewRecord{}), IsActive(isActive), Timeout(timeout) {}

bool ActiveWarningSignActionData::TrySerialize(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

std::string ActiveWarningSignActionData::GetInfo() const {
    return BaseNetworkData::GetInfo() + "IsActive : " + GameMode::InfoText::Bool(IsActive) +
           "\nTimeOut : " + GameMode::InfoText::Float(Timeout) + "\n";
}

std::optional<ActiveWarningSignActionData> ActiveWarningSignActionData::Read(std::string_view text) {
    ActiveWarningSignActionData record;
    if (!Utilities::JsonHelper::TryDeserialize(text, record))
        return std::nullopt;
    // The finite test is needed beside the sign test: NaN < 0 is false, and positive infinity is
    // not negative either, so both would pass the second condition alone. A time-out of -0.5 is
    // refused, while 0 and 2.5 are accepted.
    if (!std::isfinite(record.Timeout) || record.Timeout < 0) {
        Engine::Log::Error("ActiveWarningSignActionData: refused the time-out " +
                           GameMode::InfoText::Float(record.Timeout));
        return std::nullopt;
    }
    return record;
}

}  // namespace Korvel::Hushling::Network
