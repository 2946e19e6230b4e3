#pragma once

#include <cstdint>
#include <string_view>

namespace Korvel::Hushling::State {

// The ids of the gameplay states of a match. They travel in "ChangeGameplayState" records, so they never change.
struct GameplayState {
    static constexpr int Loading = 0;
    static constexpr int PreGame = 1;
    static constexpr int Start = 2;
    static constexpr int PreDay1 = 3;
    static constexpr int PlayDay1 = 4;
    static constexpr int PreNight1 = 5;
    static constexpr int PlayNight1 = 6;
    static constexpr int PlayDay2 = 7;
    static constexpr int Pause = 8;  // no state object: a change to it is refused
    static constexpr int Result = 9;
    static constexpr int End = 10;

    // The phase name that screens and analytics show for a timed phase (3 to 7); empty for any other id.
    static constexpr std::string_view GamePhaseMapping(int state) {
        switch (state) {
            case PreDay1:
                return "preparation1";
            case PlayDay1:
                return "day1";
            case PreNight1:
                return "preparation2";
            case PlayNight1:
                return "night1";
            case PlayDay2:
                return "day2";
            default:
                return {};
        }
    }
    static constexpr bool IsTimedPhase(int state) { return state >= PreDay1 && state <= PlayDay2; }
    static constexpr bool IsDayState(int state) { return state == PreDay1 || state == PlayDay1 || state == PlayDay2; }
    static constexpr bool IsNightState(int state) { return state == PreNight1 || state == PlayNight1; }
};

}  // namespace Korvel::Hushling::State
