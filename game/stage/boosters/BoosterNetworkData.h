#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/core/utilities/Guid.h"
#include "game/match/protocol/BaseNetworkData.h"

namespace Korvel::Hushling::Network {

// The spawn record of a booster agent: the use it belongs to, its user (empty for a flashbang), the booster
// object's address and the address of an extra object (the decoy's prop; empty for the other kinds).
class InstantiateBoosterData final : public GameMode::BaseNetworkData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Network.InstantiateBoosterData";

    InstantiateBoosterData() = default;
    InstantiateBoosterData(Utilities::Guid boosterActionId, std::string ownerId, std::string boosterAddress,
                           std::string subItemAddress);

    Utilities::Guid BoosterActionId;
    std::string OwnerId;
    std::string BoosterAssetReferenceAddress;
    std::string SubItemAssetReferenceAddress;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    // Nothing (logged) for a text that is no JSON or of another type.
    static std::optional<InstantiateBoosterData> Read(std::string_view text);

    template <class V>
    void Members(V& v) {
        BaseNetworkData::Members(v);
        v("BoosterActionId", BoosterActionId);
        v("OwnerId", OwnerId);
        v("BoosterAssetReferenceAddress", BoosterAssetReferenceAddress);
        v("SubItemAssetReferenceAddress", SubItemAssetReferenceAddress);
    }
};

// The early end of a booster use, on every client.
class DeactivateBoosterActionData final : public GameMode::BaseNetworkData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Network.DeactivateBoosterActionData";

    DeactivateBoosterActionData() = default;
    explicit DeactivateBoosterActionData(Utilities::Guid boosterActionId);

    Utilities::Guid BoosterActionId;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    static std::optional<DeactivateBoosterActionData> Read(std::string_view text);

    template <class V>
    void Members(V& v) {
        BaseNetworkData::Members(v);
        v("BoosterActionId", BoosterActionId);
    }
};

}  // namespace Korvel::Hushling::Network
