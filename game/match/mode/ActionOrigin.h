#pragma once

#include <cstdint>

namespace Korvel::Hushling::GameMode {

// Where a received match record came from, as the room service tells it.
struct ActionOrigin {
    enum class Channel { RoomProperty, PlayerProperty, Event };
    Channel channel = Channel::Event;
    // The sender's actor number: for events the one the room server stamped, for player properties the player's
    // own (only a player may set its properties). The room service does not tell who set a room property; only
    // the current master may, so it is the master's. 0 in single player.
    std::int32_t senderActor = 0;
    // The sender was the room's current master client when the record was dispatched (always in single player).
    bool isFromMaster = false;
};

}  // namespace Korvel::Hushling::GameMode
