/*
 * Links player ids to room actors through a player property. Publish writes the local claim,
 * ActorOf searches the claims of the current players, and IsClientOf compares the result with a
 * record's sender. Nothing is cached: each lookup reads the room again, so the answer follows
 * players who join, leave or change their property.
 */
#include "game/match/mode/PlayerActorDirectory.h"

#include "game/match/mode/GameModeController.h"
#include "platform/engine/Runtime.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::GameMode {

namespace {
// The room client of the current runtime; none outside a room match.
Platform::Rooms::RoomClient* Client() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? Platform::Rooms::RoomNetwork::Of(*runtime).Client() : nullptr;
}

// A missing controller counts as single player, so Publish then sends nothing and IsClientOf
// returns true.
bool IsSinglePlayer(const GameModeController* gameMode) {
    return gameMode == nullptr || gameMode->IsSinglePlayerMode();
}
}  // namespace

void PlayerActorDirectory::Publish(const GameModeController* gameMode, const std::string& playerId) {
    if (IsSinglePlayer(gameMode) || playerId.empty())
        return;
    if (Platform::Rooms::RoomClient* client = Client())
        client->SetLocalPlayerProperties({{PlayerIdKey, playerId}});
}

std::optional<std::int32_t> PlayerActorDirectory::ActorOf(const std::string& playerId) {
    Platform::Rooms::RoomClient* client = Client();
    if (client == nullptr || playerId.empty())
        return std::nullopt;
    std::optional<std::int32_t> found;
    for (const Platform::Rooms::RoomPlayer* player : client->PlayerList()) {
        const auto value = player->Property(PlayerIdKey);
        const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
        if (text == nullptr || *text != playerId)
            continue;
        // A second match ends the search at once: if actors 2 and 5 both claim an id, the result
        // is none, not 2.
        if (found)
            return std::nullopt;
        found = player->actorNumber;
    }
    return found;
}

bool PlayerActorDirectory::IsClientOf(const GameModeController* gameMode, const std::string& playerId,
                                      const ActionOrigin& origin) {
    if (IsSinglePlayer(gameMode))
        return true;
    const auto actor = ActorOf(playerId);
    // An unknown or doubly claimed id gives false, and so does sender 0, which names no actor.
    return actor && origin.senderActor != 0 && *actor == origin.senderActor;
}

}  // namespace Korvel::Hushling::GameMode
