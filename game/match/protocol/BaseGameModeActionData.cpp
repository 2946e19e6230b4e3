/*
 * Rebuilds match-protocol records from JSON text. TryRead parses under a table limit and then asks
 * the record itself whether its values are in range; Deserialize wraps it and logs the reason for
 * a failure. DeserializeAs builds on Deserialize and calls ReportWrongType when the record is of
 * another class.
 */
#include "game/match/protocol/BaseGameModeActionData.h"

#include <limits>

#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::GameMode {

namespace {
// A peer's table (teams, results) holds at most one entry per player of a room: the game data's room size, or,
// before any game data, the most any room can hold (its size is one byte).
size_t PeerTableLimit() {
    const auto* gameData = ::Korvel::Utilities::SharedContext::Get<GameData::GameDataManager>();
    uint8_t players = gameData != nullptr ? gameData->GetMaxPlayerPerRoom() : 0;
    // A configured size of 0 counts as unknown: 8 gives a limit of 8, while 0 gives 255.
    return players > 0 ? players : std::numeric_limits<uint8_t>::max();
}
}  // namespace

bool BaseGameModeActionData::IsValid(std::span<const std::int32_t> /*parameters*/) const {
    return true;
}

std::unique_ptr<BaseGameModeActionData> BaseGameModeActionData::TryRead(std::string_view text, std::string& error) {
    std::unique_ptr<BaseGameModeActionData> record;
    Json::ParseLimits limits;
    limits.maxMapEntries = PeerTableLimit();
    // These template arguments are the closed set of readable types, so a new record class must be
    // added here before its text can be read.
    bool read =
        Json::TypedJson::TryReadAny<BaseGameModeActionData, StartGameplayActionData, ChangeGameplayStateActionData,
                                    AssignTeamActionData, EndGameplayActionData, VerifyHidingObjectActionData,
                                    LoadGameplayAssetsCompletedActionData, GenerateStageActionData, ClueActionData>(
            text, record, error, limits);
    if (!read)
        return nullptr;
    // Range checks need the built record, because an enumeration can hold numbers outside its
    // named values: a ClueActionData with Mode 2 is refused here.
    if (!record->IsWellFormed()) {
        error = std::string("$: a value of the ") + std::string(record->ClassName()) + " is out of its range";
        return nullptr;
    }
    return record;
}

std::unique_ptr<BaseGameModeActionData> BaseGameModeActionData::Deserialize(std::string_view text) {
    std::string error;
    auto record = TryRead(text, error);
    // The failure is logged here, so DeserializeAs returns null without logging it again.
    if (record == nullptr)
        Engine::Log::Error(
            "Exception when TryDeserialize(). Type: Korvel.Hushling.GameMode.BaseGameModeActionData. "
            "Message: " +
            error);
    return record;
}

// `record` is only borrowed: the caller's unique_ptr still owns it and frees it after this call.
void BaseGameModeActionData::ReportWrongType(const BaseGameModeActionData& record, std::string_view expected) {
    Engine::Log::Error("Exception when TryDeserialize(). Type: " + std::string(expected) + ". Message: the text is a " +
                       std::string(record.TypeName()));
}

}  // namespace Korvel::Hushling::GameMode
