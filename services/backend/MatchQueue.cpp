/*
 * Keeps a queue of players for each map and turns its front into rooms. A queue request stores or
 * moves the player's entry, counts who is ahead and then tries to form groups, while Sweep tries
 * the same for all queued maps without a request. A group's room and the removal of its members
 * from the queue are committed together, and the pushes that tell the players go out after that
 * commit. The order rests on the `sequence` column, which a player keeps when changing maps.
 */
#include "services/backend/MatchQueue.h"

#include <algorithm>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/FieldReader.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/HubServer.h"
#include "services/backend/MatchmakingPush.h"
#include "services/backend/PlayerStore.h"
#include "services/backend/RoomStore.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace {

struct Entry {
    std::string playerId;
    int64_t queuedAt = 0;
};

// Returns the entries in joining order, which the callers depend on: the front decides whether the
// wait was long enough, and it also becomes the room's host.
std::vector<Entry> Waiting(BackendDatabase& database, std::string_view mapId) {
    std::vector<Entry> entries;
    Statement select(database, "SELECT player_id, queued_at FROM match_queue WHERE map_id = ?1 ORDER BY sequence");
    select.Bind(1, mapId);
    while (select.Step()) {
        entries.push_back({select.ColumnText(0), select.ColumnInt(1)});
    }
    return entries;
}

// One group into a room, committed whole; nothing changes when any step fails.
bool FormGroup(BackendContext& context, std::string_view mapId, const std::vector<Entry>& members,
               MatchGroup& group) {
    BackendDatabase& database = context.database;
    Transaction transaction(database);
    if (!transaction.Began()) {
        return false;
    }
    // The caller's group is filled before anything is committed, so its contents count only when
    // this function returns true.
    group = MatchGroup{RoomStore::NewRoomId(database), std::string(mapId), {}, {}};
    for (const Entry& member : members) {
        const std::optional<PlayerStore::PlayerRow> player = PlayerStore::Find(database, member.playerId);
        group.playerIds.push_back(member.playerId);
        // An unknown player gets an empty connection id instead of being left out, which keeps the
        // two lists the same length with matching positions.
        group.connectionIds.push_back(player ? player->connectionId : std::string());
        Statement remove(database, "DELETE FROM match_queue WHERE player_id = ?1");
        if (!remove.Bind(1, member.playerId).Run()) {
            return false;
        }
    }
    const std::optional<PlayerStore::PlayerRow> host = PlayerStore::Find(database, group.playerIds.front());
    const RoomStore::RoomRow room{group.roomId,
                                  context.NowSeconds(),
                                  group.playerIds.front(),
                                  host ? host->name : std::string(),
                                  context.catalogue.defaultCharacter.empty() ? std::string("character_default")
                                                                             : context.catalogue.defaultCharacter,
                                  group.mapId,
                                  "",
                                  host ? host->masterLevel : 0,
                                  false};
    // Commit stands last so that it is reached only with a room id and a stored room. If it is not
    // reached, the removals from the queue are not kept either, and the players stay in line.
    return !group.roomId.empty() && RoomStore::Create(context, room, group.playerIds) && transaction.Commit();
}

void FormGroups(BackendContext& context, std::string_view mapId) {
    const size_t maxPlayers = static_cast<size_t>(context.catalogue.maxPlayersPerRoom);
    const size_t minPlayers = static_cast<size_t>(context.catalogue.minPlayersPerRoom);
    // Each pass forms one group and reads the queue again. With a maximum of 4 and 9 players
    // waiting, two full groups leave and the ninth stays unless the minimum and the wait allow a
    // smaller one. A failed group ends the loop, since its members would still be at the front and
    // be tried again without end.
    while (true) {
        std::vector<Entry> waiting = Waiting(context.database, mapId);
        const bool full = waiting.size() >= maxPlayers;
        // A smaller group may start once its front player has waited long enough, however recently
        // the others joined. The test for an empty queue protects front() when the minimum is 0.
        const bool waitedEnough = waiting.size() >= minPlayers && !waiting.empty() &&
                                  context.NowSeconds() - waiting.front().queuedAt >=
                                      context.catalogue.matchmakingWaitSeconds;
        if (!full && !waitedEnough) {
            return;
        }
        waiting.resize(std::min(waiting.size(), maxPlayers));
        MatchGroup group;
        if (!FormGroup(context, mapId, waiting, group)) {
            context.Log(BackendLogLevel::Error, "match queue: a group could not be stored");
            return;
        }
        context.Log(BackendLogLevel::Info, "match queue: room " + group.roomId + " formed for " +
                                               std::to_string(group.playerIds.size()) + " players");
        // Told once the room is committed: the players act on it at once.
        context.database.AfterCommit([&context, group] {
            if (context.hub != nullptr) {
                context.hub->PushMatchGroup(group);
            }
            if (context.settings.matchmakingPush) {
                context.settings.matchmakingPush->PushMatchGroup(group);
            }
        });
    }
}

BackendReply Queue(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.query);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> mapId = fields.Id("MapId");
    if (fields.Failed()) {
        return Refusal(context, "queue", ErrorCodes::kMatchMaking, fields.Error());
    }
    BackendDatabase& database = context.database;
    if (!PlayerStore::Find(database, *playerId)) {
        return Refusal(context, "queue", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    std::optional<int64_t> sequence;
    std::string queuedMap;
    {
        Statement select(database, "SELECT sequence, map_id FROM match_queue WHERE player_id = ?1");
        select.Bind(1, *playerId);
        if (select.Step()) {
            sequence = select.ColumnInt(0);
            queuedMap = select.ColumnText(1);
        }
    }
    bool stored = true;
    if (!sequence) {
        // A new player gets the number after the highest one in the whole table, across all maps;
        // in an empty queue COALESCE makes it 0 + 1 = 1.
        Statement insert(database,
                         "INSERT INTO match_queue (player_id, map_id, queued_at, sequence) "
                         "VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(sequence), 0) + 1 FROM match_queue))");
        stored = insert.Bind(1, *playerId).Bind(2, *mapId).Bind(3, context.NowSeconds()).Run();
    } else if (queuedMap != *mapId) {
        // Only the map changes, so the player keeps both sequence and queue time and enters the
        // other map's line ahead of those who joined later. A repeat for the same map writes
        // nothing.
        Statement update(database, "UPDATE match_queue SET map_id = ?2 WHERE player_id = ?1");
        stored = update.Bind(1, *playerId).Bind(2, *mapId).Run();
    }
    if (!stored) {
        context.Log(BackendLogLevel::Error, "queue: the database refused the write");
        return Refusal(context, "queue", ErrorCodes::kMatchMaking, "The request could not be stored.");
    }
    int64_t ahead = 0;
    {
        // Counts smaller sequences on the same map: with 3, 5 and 8 queued, the player at 8 has 2
        // ahead. It has to run before FormGroups, which may delete the player's row and leave
        // nothing to compare with.
        Statement count(database,
                        "SELECT COUNT(*) FROM match_queue WHERE map_id = ?1 AND "
                        "sequence < (SELECT sequence FROM match_queue WHERE player_id = ?2)");
        count.Bind(1, *mapId).Bind(2, *playerId);
        ahead = count.Step() ? count.ColumnInt(0) : 0;
    }
    FormGroups(context, *mapId);
    return Envelope::Success("queue", ahead, context.NowMillis());
}

}  // namespace

void MatchQueue::Register(Router& router, BackendContext& context) {
    router.Add("GET", "/api/Room/queue", RouteAccess::Token,
               [&context](const BackendRequest& request) { return Queue(context, request); });
}

// Without this, a group that only lacks waiting time would not form until another queue request
// came for its map. The map names are read to the end and the statement closed first, because
// FormGroups deletes from the same table.
void MatchQueue::Sweep(BackendContext& context) {
    std::vector<std::string> maps;
    {
        Statement select(context.database, "SELECT DISTINCT map_id FROM match_queue");
        while (select.Step()) {
            maps.push_back(select.ColumnText(0));
        }
    }
    for (const std::string& map : maps) {
        FormGroups(context, map);
    }
}

}  // namespace Korvel::Services::Backend
