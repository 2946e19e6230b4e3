#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvel::Hushling::Gameplay {

// One player's line of a match result, as the end-of-match record carries it (also the backend's score model).
struct ResultPlayerNode {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Gameplay.ResultPlayerNode";

    std::string PlayerId;
    std::string PlayerName;
    std::int32_t Score = 0;
    bool IsPlayerWin = false;
    std::int32_t Gold = 0;

    template <class V>
    void Members(V& v) {
        v("PlayerId", PlayerId);
        v("PlayerName", PlayerName);
        v("Score", Score);
        v("IsPlayerWin", IsPlayerWin);
        v("Gold", Gold);
    }
    // Debugging text: "PlayerId=ab|PlayerName=cd|Score=30|IsPlayerWin=True|Gold=13|".
    std::string GetInfo() const {
        return "PlayerId=" + PlayerId + "|PlayerName=" + PlayerName + "|Score=" + std::to_string(Score) +
               "|IsPlayerWin=" + (IsPlayerWin ? "True" : "False") + "|Gold=" + std::to_string(Gold) + "|";
    }

    friend bool operator==(const ResultPlayerNode&, const ResultPlayerNode&) = default;
};

}  // namespace Korvel::Hushling::Gameplay
