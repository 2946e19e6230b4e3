/*
 * Turns the two booster records into JSON text and back. A sender builds a record with the full
 * constructor and serializes it; the receiver hands the text to Read, which gives a record or
 * nothing. The field names in the text come from each record's Members template, so writing and
 * reading stay in step.
 */
#include "game/stage/boosters/BoosterNetworkData.h"

#include "game/core/utilities/JsonHelper.h"

namespace Korvel::Hushling::Network {

InstantiateBoosterData::InstantiateBoosterData(Utilities::Guid boosterActionId, std::string ownerId,
                                               std::string boosterAddress, std::string subItemAddress)
    : BaseNetworkData(GameMode::NewRecord{}),
      BoosterActionId(std::move(boosterActionId)),
      OwnerId(std::move(ownerId)),
      BoosterAssetReferenceAddress(std::move(boosterAddress)),
      SubItemAssetReferenceAddress(std::move(subItemAddress)) {}

bool InstantiateBoosterData::TrySerialize(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

std::string InstantiateBoosterData::GetInfo() const {
    return BaseNetworkData::GetInfo() + "BoosterActionId : " + BoosterActionId.ToString() + "\n" + "OwnerId : " +
           OwnerId + "\nBoosterAssetReferenceAddress : " + BoosterAssetReferenceAddress +
           "\nSubItemAssetReferenceAddress : " + SubItemAssetReferenceAddress + "\n";
}

std::optional<InstantiateBoosterData> InstantiateBoosterData::Read(std::string_view text) {
    // Starts from the default constructor, without the NewRecord tag the sending constructor
    // passes, and lets the text fill the fields.
    InstantiateBoosterData record;
    if (!Utilities::JsonHelper::TryDeserialize(text, record))
        return std::nullopt;
    return record;
}

DeactivateBoosterActionData::DeactivateBoosterActionData(Utilities::Guid boosterActionId)
    : BaseNetworkData(GameMode::NewRecord{}), BoosterActionId(std::move(boosterActionId)) {}

bool DeactivateBoosterActionData::TrySerialize(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

std::string DeactivateBoosterActionData::GetInfo() const {
    return BaseNetworkData::GetInfo() + "BoosterActionId : " + BoosterActionId.ToString();
}

std::optional<DeactivateBoosterActionData> DeactivateBoosterActionData::Read(std::string_view text) {
    DeactivateBoosterActionData record;
    // A failed parse gives nullopt instead of the local record, so the caller must test the result
    // before it uses BoosterActionId.
    if (!Utilities::JsonHelper::TryDeserialize(text, record))
        return std::nullopt;
    return record;
}

}  // namespace Korvel::Hushling::Network
