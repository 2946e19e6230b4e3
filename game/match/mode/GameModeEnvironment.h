#pragma once

#include <functional>

namespace Korvel::Hushling::GameMode {

// The all-clients time-out when the game data gives none: a document without "verify_photon_property_timeout"
// reads 0, which would release every wait of the match at once.
inline constexpr float kDefaultVerifyPhotonPropertyTimeout = 10.0f;

// What the loading barrier reads outside the match protocol. The GameModeController fills it: by default the
// barrier runs while the application root is in its gameplay state and takes its time-out from the game data.
// Hosts without the application root (developer test scenes, tests) set their own.
struct GameModeEnvironment {
    // Whether the application is in its gameplay state (GamePlaying); the barrier routine ends otherwise.
    std::function<bool()> isGameplayRunning;
    // The configured all-clients time-out in seconds (game data's VerifyPhotonPropertyTimeout).
    std::function<float()> verifyPropertyTimeout;

    bool IsGameplayRunning() const { return isGameplayRunning && isGameplayRunning(); }
    // The time-out every wait of a match for all clients uses: the configured seconds when above 0, else
    // kDefaultVerifyPhotonPropertyTimeout.
    float VerifyPropertyTimeout() const {
        const float configured = verifyPropertyTimeout ? verifyPropertyTimeout() : 0.0f;
        return configured > 0 ? configured : kDefaultVerifyPhotonPropertyTimeout;
    }
};

}  // namespace Korvel::Hushling::GameMode
