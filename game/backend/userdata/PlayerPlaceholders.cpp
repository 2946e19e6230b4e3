/*
 * Draws both placeholder numbers from one shared generator, seeded once on first use, with 0 and
 * 19 both possible.
 */
#include "game/backend/userdata/PlayerPlaceholders.h"

#include <random>

namespace Korvel::Hushling::UserData {

namespace {
int Draw() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 19)(engine);
}
}  // namespace

int PlayerPlaceholders::Level() {
    return Draw();
}

int PlayerPlaceholders::MatchesPlayed() {
    return Draw();
}

}  // namespace Korvel::Hushling::UserData
