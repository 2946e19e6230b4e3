#pragma once

#include <cstdint>
#include <string_view>

namespace Korvel::Hushling::GameMode {

// The constants of the match protocol: the property keys its records travel under and the event codes.
struct GameModeConfig {
    // Player property of every client: its loading progress (LoadGameplayAssetsCompletedActionData).
    static constexpr std::string_view LoadGameplayAssetsCompletedKey = "LoadGameplayAssetsCompleted";
    // Room properties, set by the master client only (the room server refuses anyone else).
    static constexpr std::string_view ChangeGameplayStateKey = "ChangeGameplayState";
    static constexpr std::string_view AssignTeamKey = "AssignTeam";
    static constexpr std::string_view EndGameplayKey = "EndGameplay";
    static constexpr std::string_view VerifyHidingObjectKey = "VerifyHidingObject";
    // Keys of the room controller; the match protocol passes them by.
    static constexpr std::string_view SetupPlayerInfo = "PlayerInfo";
    static constexpr std::string_view PauseInfo = "PauseInfo";
    static constexpr std::string_view PausePlayerId = "PausePlayerId";

    // The event codes the match protocol considers; others are ignored.
    static constexpr std::uint8_t EventCodeMin = 1;
    static constexpr std::uint8_t EventCodeMax = 199;
    static constexpr std::uint8_t StartGameplayCode = 1;        // master: StartGameplayActionData
    static constexpr std::uint8_t ClueActionCode = 2;           // ClueActionData
    static constexpr std::uint8_t GenerateStageActionCode = 3;  // master: GenerateStageActionData
    // Events of the room controller.
    static constexpr std::uint8_t RavoDuzazSetReady = 101;
    static constexpr std::uint8_t RavoDuzazBackToLobby = 199;

    // Records only the room's master client may publish: receivers drop them from anyone else.
    static constexpr bool IsMasterOnlyKey(std::string_view key) {
        return key == ChangeGameplayStateKey || key == AssignTeamKey || key == EndGameplayKey ||
               key == VerifyHidingObjectKey;
    }
    static constexpr bool IsMasterOnlyCode(std::uint8_t code) {
        return code == StartGameplayCode || code == GenerateStageActionCode;
    }
};

// The steps of the loading barrier, as carried in LoadGameplayAssetsCompletedActionData::VerifyCount.
enum class LoadType : std::int32_t { Stage = 1, StageData = 2, Team = 3, Character = 4, All = 5 };

}  // namespace Korvel::Hushling::GameMode
