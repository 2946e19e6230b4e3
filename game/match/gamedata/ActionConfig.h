#pragma once

namespace Korvel::Hushling::GameData {

// Timings of the player actions (element "action_config"), in seconds.
struct ActionConfig {
    float CatchTimeout = 0;
    float TransTimeout = 0;
    float BoostTimeout = 0;
    float ReviveTimeout = 0;
    float RespawnTimeout = 0;
    float RespawnDuration = 0;
    float RespawnDelay = 0;
    float TransDelay = 0;
    float ShowcaseIdleMinDelay = 0;  // pauses between the showcase character's idle animations
    float ShowcaseIdleMaxDelay = 0;
    float InjuredSpeedRate = 0.5f;  // speed factor of an injured player (a factor, not seconds)

    template <class V>
    void Members(V& v) {
        v("catch_timeout", CatchTimeout);
        v("trans_timeout", TransTimeout);
        v("boost_timeout", BoostTimeout);
        v("revive_timeout", ReviveTimeout);
        v("respawn_timeout", RespawnTimeout);
        v("respawn_duration", RespawnDuration);
        v("respawn_delay", RespawnDelay);
        v("trans_delay", TransDelay);
        v("showcaseidle_delay_min", ShowcaseIdleMinDelay);
        v("showcaseidle_delay_max", ShowcaseIdleMaxDelay);
        v("injured_speed_rate", InjuredSpeedRate);
    }
};

}  // namespace Korvel::Hushling::GameData
