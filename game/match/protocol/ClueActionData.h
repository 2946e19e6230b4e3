#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/utilities/Guid.h"
#include "game/core/utilities/json/JsonTypeName.h"
#include "game/match/protocol/BaseGameModeActionData.h"
#include "platform/engine/Math.h"

namespace Korvel::Hushling::GameMode {

enum class ClueMode : std::int32_t { Activate = 0, Destroy = 1 };
enum class MarkerType : std::int32_t { Any = 0, Static = 1, Trace = 2 };

// One clue marker inside a clue record (not a message of its own).
struct MarkerData {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Clue.MarkerData";
    Utilities::Guid ID;
    Engine::Vector3 Position;
    std::string TargetId;

    template <class V>
    void Members(V& v) {
        v("ID", ID);
        v("Position", Position);
        v("TargetId", TargetId);
    }
};

// Event 2, from the clue controller when a clue starts or ends. Receivers get the sender's actor with it (see
// GameModeActionEvents) to judge it against the clue's owner.
class ClueActionData final : public BaseGameModeActionData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.ClueActionData";

    ClueActionData() = default;
    explicit ClueActionData(NewRecord) : BaseGameModeActionData(NewRecord{}) {}

    ClueMode Mode = ClueMode::Activate;
    MarkerType Type = MarkerType::Any;
    std::vector<MarkerData> MarkerDataList;
    std::string OwnerId;
    std::string SourceId;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    // Mode and Type are members of their enumerations.
    bool IsWellFormed() const override;

    template <class V>
    void Members(V& v) {
        BaseGameModeActionData::Members(v);
        v("Mode", Mode);
        v("Type", Type);
        v("MarkerDataList", MarkerDataList);
        v("OwnerId", OwnerId);
        v("SourceId", SourceId);
    }
};

}  // namespace Korvel::Hushling::GameMode

template <>
struct Korvel::Hushling::Json::JsonTypeName<Korvel::Hushling::GameMode::ClueMode> {
    static std::string Get() { return "Korvel.Hushling.Clue.ClueMode, HushlingGame"; }
};
template <>
struct Korvel::Hushling::Json::JsonTypeName<Korvel::Hushling::GameMode::MarkerType> {
    static std::string Get() { return "Korvel.Hushling.Clue.MarkerType, HushlingGame"; }
};
