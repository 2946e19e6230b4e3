#pragma once

#include <cstdint>

#include "game/core/utilities/OrderedMap.h"

namespace Korvel::Hushling::GameData {

// The phase timings of a match (element "gameplay_phase_config"), in seconds.
struct GameplayPhaseConfig {
    // Gameplay state ids of the timed phases.
    static constexpr int32_t kPreDay1State = 3;
    static constexpr int32_t kPlayDay1State = 4;
    static constexpr int32_t kPreNight1State = 5;
    static constexpr int32_t kPlayNight1State = 6;
    static constexpr int32_t kPlayDay2State = 7;

    int32_t PreDay1 = 0;
    int32_t PlayDay1 = 0;
    int32_t PreNight1 = 0;
    int32_t PlayNight1 = 0;
    int32_t PlayDay2 = 0;
    int32_t Transition = 0;  // between the end of one timed phase and the start of the next
    float FinishGameplayDuration = 0;

    // Gameplay state id to seconds; never read from the document: Process() builds it from the five phases.
    Utilities::OrderedMap<int32_t, int32_t> DurationByPhase;

    // Rebuilds DurationByPhase with exactly the five timed phases, in phase order.
    void Process() {
        DurationByPhase.Clear();
        DurationByPhase.Set(kPreDay1State, PreDay1);
        DurationByPhase.Set(kPlayDay1State, PlayDay1);
        DurationByPhase.Set(kPreNight1State, PreNight1);
        DurationByPhase.Set(kPlayNight1State, PlayNight1);
        DurationByPhase.Set(kPlayDay2State, PlayDay2);
    }

    template <class V>
    void Members(V& v) {
        v("phase_pre_day1", PreDay1);
        v("phase_play_day1", PlayDay1);
        v("phase_pre_night1", PreNight1);
        v("phase_play_night1", PlayNight1);
        v("phase_play_day2", PlayDay2);
        v("phase_transition", Transition);
        v("finish_gameplay_duration", FinishGameplayDuration);
    }
};

}  // namespace Korvel::Hushling::GameData
