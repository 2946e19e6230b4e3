#pragma once

#include <cstdint>

namespace Korvel::Hushling::GameData {

// The points of each kind of player for one outcome of a match.
struct ScoreData {
    int32_t SeekerPoint = 0;
    int32_t HiderPoint = 0;
    int32_t GhostPoint = 0;
    int32_t SpecialPointForComeback = 0;
};

// Match points and the gold formula's terms (element "score_config"). A hider who loses is a ghost when the seekers
// win, so "hider_lose_point" is the ghost's points and also a hider's points in the seekers' win.
struct ScoreConfig {
    int32_t SeekerWinPoint = 0;
    int32_t SeekerLosePoint = 0;
    int32_t HiderWinPoint = 0;
    int32_t GhostPoint = 0;
    int32_t SpecialPointForComeback = 0;
    int32_t plusScoreValue = 0;
    int32_t divideScoreValue = 0;

    ScoreData SeekerWin() const { return {SeekerWinPoint, GhostPoint, GhostPoint, SpecialPointForComeback}; }
    ScoreData HiderWin() const { return {SeekerLosePoint, HiderWinPoint, GhostPoint, SpecialPointForComeback}; }

    template <class V>
    void Members(V& v) {
        v("seeker_win_point", SeekerWinPoint);
        v("seeker_lose_point", SeekerLosePoint);
        v("hider_win_point", HiderWinPoint);
        v("hider_lose_point", GhostPoint);
        v("special_for_comeback_point", SpecialPointForComeback);
        v("plus_score_value", plusScoreValue);
        v("divide_score_value", divideScoreValue);
    }
};

}  // namespace Korvel::Hushling::GameData
