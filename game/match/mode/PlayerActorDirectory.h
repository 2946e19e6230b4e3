#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/match/mode/ActionOrigin.h"

namespace Korvel::Hushling::GameMode {

class GameModeController;

// Which room actor plays which player id. Each client publishes its own player id as its player property
// "PlayerId"; only a player may set its own properties, so the room service vouches for each claim. An id claimed
// by two actors names nobody (one of them lies), so a peer cannot pass for another by copying his id.
class PlayerActorDirectory {
public:
    static constexpr const char* PlayerIdKey = "PlayerId";

    // Publishes this client's player id (room matches only; nothing in single player).
    static void Publish(const GameModeController* gameMode, const std::string& playerId);
    // The one actor claiming `playerId` in the current room; none without a room or when not exactly one claims it.
    static std::optional<std::int32_t> ActorOf(const std::string& playerId);
    // Whether the record of `origin` came from the client of `playerId`: always in single player (every record is
    // this client's own), else when the stamped sender is that player's actor.
    static bool IsClientOf(const GameModeController* gameMode, const std::string& playerId, const ActionOrigin& origin);
};

}  // namespace Korvel::Hushling::GameMode
