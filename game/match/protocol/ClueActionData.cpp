/*
 * Serialises a clue record, describes it with its markers for logs, and checks its two
 * enumerations after a read.
 */
#include "game/match/protocol/ClueActionData.h"

#include "game/match/protocol/InfoText.h"
#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

namespace {
// Any other number prints as "?", so a record can be logged before or without passing
// IsWellFormed.
const char* ModeName(ClueMode mode) {
    return mode == ClueMode::Activate ? "Activate" : mode == ClueMode::Destroy ? "Destroy" : "?";
}
const char* TypeNameOf(MarkerType type) {
    switch (type) {
        case MarkerType::Any:
            return "Any";
        case MarkerType::Static:
            return "Static";
        case MarkerType::Trace:
            return "Trace";
    }
    // Reached for a number outside the enumeration, which its int32 storage can hold.
    return "?";
}
}  // namespace

bool ClueActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

std::string ClueActionData::GetInfo() const {
    std::string info = BaseGameModeActionData::GetInfo() + "OwnerId = " + OwnerId + "\nSourceId = " + SourceId +
                       "\nMode = " + ModeName(Mode) + "\nType = " + TypeNameOf(Type) + "\n";
    // Adds three lines per marker; an empty list adds nothing.
    for (const auto& marker : MarkerDataList)
        info += "ID   = " + marker.ID.ToString() + "\nPosition = " + InfoText::Vector(marker.Position) +
                "\nTargetId = " + marker.TargetId + "\n";
    return info;
}

// Mode and Type are judged separately, so every pairing of known values passes; markers and ids
// are not examined.
bool ClueActionData::IsWellFormed() const {
    bool modeKnown = Mode == ClueMode::Activate || Mode == ClueMode::Destroy;
    bool typeKnown = Type == MarkerType::Any || Type == MarkerType::Static || Type == MarkerType::Trace;
    return modeKnown && typeKnown;
}

}  // namespace Korvel::Hushling::GameMode
