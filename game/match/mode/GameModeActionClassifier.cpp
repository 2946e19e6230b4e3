/*
 * Two constant tables decide where received traffic goes: one is searched by property key, the
 * other by event code. A row names both the action that handles the entry and the record type its
 * value must have, so the two answers cannot drift apart. The classifier keeps no state, and its
 * four queries are lookups through FindKey or FindCode. The handler first asks for the action and,
 * once the value is parsed, for the record type.
 */
#include "game/match/mode/GameModeActionClassifier.h"

#include <array>

#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"

namespace Korvel::Hushling::GameMode {

namespace {
struct KeyRow {
    std::string_view key;
    GameModeActionType type;
    std::string_view record;
};
struct CodeRow {
    std::uint8_t code;
    GameModeActionType type;
    std::string_view record;
};

// A new property key needs a row here or it is ignored on receipt. For example, EndGameplayKey
// leads to the Gameplay action and accepts only an EndGameplayActionData. Sender rules are not
// part of the row; the handler asks GameModeConfig for those.
constexpr std::array<KeyRow, 5> kKeys{{
    {GameModeConfig::LoadGameplayAssetsCompletedKey, GameModeActionType::Load,
     LoadGameplayAssetsCompletedActionData::kTypeName},
    {GameModeConfig::ChangeGameplayStateKey, GameModeActionType::Gameplay, ChangeGameplayStateActionData::kTypeName},
    {GameModeConfig::AssignTeamKey, GameModeActionType::Gameplay, AssignTeamActionData::kTypeName},
    {GameModeConfig::EndGameplayKey, GameModeActionType::Gameplay, EndGameplayActionData::kTypeName},
    {GameModeConfig::VerifyHidingObjectKey, GameModeActionType::Gameplay, VerifyHidingObjectActionData::kTypeName},
}};
constexpr std::array<CodeRow, 3> kCodes{{
    {GameModeConfig::StartGameplayCode, GameModeActionType::Lobby, StartGameplayActionData::kTypeName},
    {GameModeConfig::ClueActionCode, GameModeActionType::Gameplay, ClueActionData::kTypeName},
    {GameModeConfig::GenerateStageActionCode, GameModeActionType::Gameplay, GenerateStageActionData::kTypeName},
}};

// Matches the whole key, case included. The pointer refers to the constant table, so it stays
// valid and is never owned by the caller.
const KeyRow* FindKey(std::string_view key) {
    for (const auto& row : kKeys)
        if (row.key == key)
            return &row;
    return nullptr;
}
const CodeRow* FindCode(std::uint8_t code) {
    // Codes outside the permitted range are refused before the table is read, so even a row added
    // with such a code would have no effect.
    if (code < GameModeConfig::EventCodeMin || code > GameModeConfig::EventCodeMax)
        return nullptr;
    for (const auto& row : kCodes)
        if (row.code == code)
            return &row;
    return nullptr;
}
}  // namespace

std::optional<GameModeActionType> GameModeActionClassifier::ClassifyKey(std::string_view key) const {
    const KeyRow* row = FindKey(key);
    return row != nullptr ? std::optional(row->type) : std::nullopt;
}

std::optional<GameModeActionType> GameModeActionClassifier::ClassifyCode(std::uint8_t code) const {
    const CodeRow* row = FindCode(code);
    return row != nullptr ? std::optional(row->type) : std::nullopt;
}

// The empty view for an unknown key equals no row's type name, so callers classify the key first
// and ask for the type only when there is a row.
std::string_view GameModeActionClassifier::RecordTypeOfKey(std::string_view key) const {
    const KeyRow* row = FindKey(key);
    return row != nullptr ? row->record : std::string_view();
}

std::string_view GameModeActionClassifier::RecordTypeOfCode(std::uint8_t code) const {
    const CodeRow* row = FindCode(code);
    return row != nullptr ? row->record : std::string_view();
}

}  // namespace Korvel::Hushling::GameMode
