#pragma once

#include <functional>

namespace Korvel::Hushling::GameMode {

// Stands in for the game-data time-out until the game data offers a getter for "verify_photon_property_timeout".
inline constexpr float kDefaultVerifyPhotonPropertyTimeout = 10.0f;

// What the loading barrier reads outside the match protocol. The GameModeController fills it: by default the
// barrier runs while the application root is in its gameplay state and uses kDefaultVerifyPhotonPropertyTimeout.
// Hosts without the application root (developer test scenes, tests) set their own.
struct GameModeEnvironment {
    // Whether the application is in its gameplay state (GamePlaying); the barrier routine ends otherwise.
    std::function<bool()> isGameplayRunning;
    // The all-clients time-out in seconds (game data's VerifyPhotonPropertyTimeout).
    std::function<float()> verifyPropertyTimeout;

    bool IsGameplayRunning() const { return isGameplayRunning && isGameplayRunning(); }
    float VerifyPropertyTimeout() const {
        return verifyPropertyTimeout ? verifyPropertyTimeout() : kDefaultVerifyPhotonPropertyTimeout;
    }
};

}  // namespace Korvel::Hushling::GameMode
