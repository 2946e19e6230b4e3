#pragma once

#include <string>

#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "tests/gameplay/RoomGame.h"

// The match players of the room games' clients.
namespace GameplayTest {

// Client i's player group; null outside a match.
inline Players::PlayerGroupController* Group(RoomGame& g, int i) {
    return g.peers[i]->gameplay ? g.peers[i]->gameplay->GetPlayerGroupController() : nullptr;
}

// The copy of `playerId`'s agent on client i.
inline Players::PlayerController* CopyOf(RoomGame& g, int i, const std::string& playerId) {
    Players::PlayerController* copy = nullptr;
    g.As(i, [&] { copy = Group(g, i)->GetPlayer(playerId); });
    return copy;
}

}  // namespace GameplayTest
