#pragma once

#include <string>

namespace Korvel::Hushling::UserData {

// The values the backend does not keep yet for a player: a level and a number of matches played drawn at random
// from 0 to 19 at every call, the rank "Newbie" and no premium account. Everything that shows them asks here.
struct PlayerPlaceholders {
    static int Level();
    static int MatchesPlayed();
    static std::string Rank() { return "Newbie"; }
    static bool IsPremium() { return false; }
};

}  // namespace Korvel::Hushling::UserData
