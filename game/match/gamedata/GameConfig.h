#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Hushling::GameData {

// The general rules of the game (element "game_info"). Durations are seconds.
struct GameConfig {
    int32_t MinPlayerPerRoom = 0;  // fewest players of a room; also the continue-to-play threshold
    int32_t MaxPlayerPerRoom = 0;  // capacity of a room
    int32_t MinSeekerPerRoom = 0;  // seekers picked at the start; fewest seekers for a match to go on
    int32_t MaxSeekerPerRoom = 0;
    std::string DefaultCharacter;
    int32_t MinPlayerName = 0;  // shortest and longest accepted player name, in UTF-16 units
    int32_t MaxPlayerName = 0;
    int32_t WarningSignTimeout = 0;
    int32_t MaxHidingObjectChoice = 0;  // hiding objects offered to a hider at a time
    int32_t MaxFavoriteEquipmentCount = 4;
    int32_t MatchmakingRange = 0;
    int32_t DefaultMatchmakingWaitTime = 0;
    float RoomSyncAliveTimeInterval = 0;
    int32_t RoomListHowMany = 0;
    int32_t RoomRefreshButtonCooldownTime = 0;
    int32_t MatchMakingTimeoutSec = 0;
    int32_t MatchMakingCancelableAfterSec = 0;
    float StartMatchCountdownDuration = 0;
    float VerifyPhotonPropertyTimeout = 0;  // time-out of every wait for all clients of a match
    // Default item ids by index: 0 hat, 1 upper body, 2 lower body, 3 weapon, 4 catching effect, 5 seeker booster,
    // 6 hider booster.
    std::vector<std::string> DefaultEquipments;
    // The tutorial id whose presence in the player's finished tutorials means the starter tutorial is done.
    std::string LastStarterTutorialId;
    float MaxDistanceAimIndicator = 3;
    float AimIndicatorGrowLongerSpeed = 6;
    std::string DefaultGraphicSetting;
    std::string DefaultResolutionSetting;
    std::string DefaultFpsCapSetting;

    template <class V>
    void Members(V& v) {
        v("min_player_per_room", MinPlayerPerRoom);
        v("max_player_per_room", MaxPlayerPerRoom);
        v("min_seeker_per_room", MinSeekerPerRoom);
        v("max_seeker_per_room", MaxSeekerPerRoom);
        v("default_character", DefaultCharacter);
        v("min_player_name", MinPlayerName);
        v("max_player_name", MaxPlayerName);
        v("warning_sign_timeout", WarningSignTimeout);
        v("max_hiding_object_choice", MaxHidingObjectChoice);
        v("max_favorite_equipment_count", MaxFavoriteEquipmentCount);
        v("matchmaking_range", MatchmakingRange);
        v("default_matchmaking_wait_time", DefaultMatchmakingWaitTime);
        v("room_sync_alive_time_interval", RoomSyncAliveTimeInterval);
        v("room_list_how_many", RoomListHowMany);
        v("room_refresh_button_cooldown_time", RoomRefreshButtonCooldownTime);
        v("matchmaking_timeout_sec", MatchMakingTimeoutSec);
        v("matchmaking_cancel_able_after_sec", MatchMakingCancelableAfterSec);
        v("start_match_countdown_duration", StartMatchCountdownDuration);
        v("verify_photon_property_timeout", VerifyPhotonPropertyTimeout);
        v("default_equipment", DefaultEquipments);
        v("last_starter_tutorial_id", LastStarterTutorialId);
        v("max_distance_aim_indicator", MaxDistanceAimIndicator);
        v("aim_indicator_grow_longer_speed", AimIndicatorGrowLongerSpeed);
        v("default_graphic_setting", DefaultGraphicSetting);
        v("default_resolution_setting", DefaultResolutionSetting);
        v("default_fps_setting", DefaultFpsCapSetting);
    }
};

}  // namespace Korvel::Hushling::GameData
