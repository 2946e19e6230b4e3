/*
 * Handles the room requests: reads the fields, checks them against the stored room and its
 * participants, writes the change and answers with an envelope. The handlers keep no state of
 * their own; rooms and participants live in the database, so the effect of one request reaches the
 * next through it. Checks run from the form of the request to the rules of the room, and the first
 * one that fails decides the error code. Handlers that write several rows do so in one transaction
 * and build the answer after the commit.
 */
#include "services/backend/RoomController.h"

#include <algorithm>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/FieldReader.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/PlayerStore.h"
#include "services/backend/RoomStore.h"
#include "services/backend/Router.h"
#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend {

namespace {

using RoomStore::RoomRow;

// Logs the failure for the operator, while the player gets a general text with the code of the
// endpoint. Inside a transaction, it is reached without a successful commit.
BackendReply StoreFailed(BackendContext& context, std::string_view name, std::string_view code) {
    context.Log(BackendLogLevel::Error, std::string(name) + ": the database refused the write");
    return Refusal(context, name, code, "The request could not be stored.");
}

// Reads the room again instead of reusing the caller's row, so the answer shows what was stored,
// such as a new host. The result of the lookup is dereferenced directly, so the room must exist
// when this is called.
BackendReply Answer(BackendContext& context, std::string_view name, std::string_view roomId) {
    return Envelope::Success(name, RoomStore::RoomModel(context.database, *RoomStore::Find(context.database, roomId)),
                             context.NowMillis());
}

// Reads the room id field and the room; a refusal when either is wrong.
std::optional<RoomRow> ReadRoom(BackendContext& context, FieldReader& fields, std::string_view field,
                                std::optional<BackendReply>& refusal, std::string_view name) {
    // There are three outcomes: a malformed field leaves the error in the reader and no refusal,
    // an unknown room sets the refusal, and otherwise the row is returned. Callers must therefore
    // test the reader first and the refusal second before they touch the row.
    const std::optional<std::string> typed = fields.Id(field);
    if (fields.Failed()) {
        return std::nullopt;
    }
    // An id of the wrong length or with foreign characters ends as "not found", the same answer as
    // a well-formed id that no room has.
    const std::optional<std::string> id = RoomStore::NormaliseRoomId(*typed);
    std::optional<RoomRow> room = id ? RoomStore::Find(context.database, *id) : std::nullopt;
    if (!room) {
        refusal = Refusal(context, name, ErrorCodes::kRoomNotFound, "No room has this id.");
    }
    return room;
}

BackendReply Create(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> password = fields.Text("Password");
    const std::optional<std::string> mapId = fields.Id("MapId");
    const std::optional<std::string> characterId = fields.Id("CharacterId");
    // The optionals above may be dereferenced only past this check. The same pattern holds in the
    // other handlers.
    if (fields.Failed()) {
        return Refusal(context, "create", ErrorCodes::kCreateRoom, fields.Error());
    }
    const std::optional<PlayerStore::PlayerRow> player = PlayerStore::Find(context.database, *playerId);
    if (!player) {
        return Refusal(context, "create", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    Transaction transaction(context.database);
    // The values follow the member order of the row; several neighbours are strings, so swapping
    // two would still compile. The id is drawn inside the transaction, which keeps the check that
    // it is free together with the insert. The master level is that of the creator, and later host
    // changes in these handlers leave it as it is.
    const RoomRow room{RoomStore::NewRoomId(context.database), context.NowSeconds(), player->id, player->name,
                       *characterId, *mapId, *password, player->masterLevel, false};
    // The order matters: nothing is written unless the transaction began and an id was found, and
    // the commit runs only after the room and its first participant, the creator, are stored.
    if (!transaction.Began() || room.id.empty() || !RoomStore::Create(context, room, {player->id}) ||
        !transaction.Commit()) {
        return StoreFailed(context, "create", ErrorCodes::kCreateRoom);
    }
    return Answer(context, "create", room.id);
}

BackendReply Join(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    std::optional<BackendReply> refusal;
    const std::optional<RoomRow> room = ReadRoom(context, fields, "Id", refusal, "join");
    const std::optional<std::string> password = fields.Text("Password");
    if (fields.Failed()) {
        return Refusal(context, "join", ErrorCodes::kJoinRoom, fields.Error());
    }
    if (refusal) {
        return *refusal;
    }
    if (!PlayerStore::Find(context.database, *playerId)) {
        return Refusal(context, "join", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    // Comes before the participant check, so a player who is already in the room also needs the
    // password to join again.
    if (!Secrets::ConstantTimeEquals(*password, room->password)) {
        return Refusal(context, "join", ErrorCodes::kRoomPassword, "The room password is wrong.");
    }
    // Joining again succeeds without a write. It has to precede the next two checks, or a
    // participant could not return to a room that is full or whose match has started.
    if (RoomStore::IsParticipant(context.database, room->id, *playerId)) {
        return Answer(context, "join", room->id);
    }
    if (room->matchStarted) {
        return Refusal(context, "join", ErrorCodes::kJoinRoom, "The room's match has started.");
    }
    // The joining player is not counted yet, hence >=: with a limit of 4, a room of 3 takes one
    // more and a room of 4 refuses.
    if (RoomStore::Participants(context.database, room->id).size() >=
        static_cast<size_t>(context.catalogue.maxPlayersPerRoom)) {
        return Refusal(context, "join", ErrorCodes::kJoinRoom, "The room is full.");
    }
    if (!RoomStore::AddParticipant(context, room->id, *playerId)) {
        return StoreFailed(context, "join", ErrorCodes::kJoinRoom);
    }
    return Answer(context, "join", room->id);
}

// Serves both leave and delete. Leaving removes one participant and may close the room or pass it
// on; deleting, for the host, removes the room whoever is still in it.
BackendReply Leave(BackendContext& context, const BackendRequest& request, bool asHost) {
    const std::string_view name = asHost ? "delete" : "leave";
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    std::optional<BackendReply> refusal;
    const std::optional<RoomRow> room = ReadRoom(context, fields, "Id", refusal, name);
    if (fields.Failed()) {
        return Refusal(context, name, ErrorCodes::kLeaveRoom, fields.Error());
    }
    if (refusal) {
        return *refusal;
    }
    if (asHost && room->hostPlayerId != *playerId) {
        return Refusal(context, name, ErrorCodes::kLeaveRoom, "Only the room's host may delete it.");
    }
    if (!RoomStore::IsParticipant(context.database, room->id, *playerId)) {
        return Refusal(context, name, ErrorCodes::kLeaveRoom, "The player is not in this room.");
    }
    Transaction transaction(context.database);
    // Carries success through the steps below: once it is false, the later writes are skipped and
    // the commit is not tried.
    bool stored = transaction.Began();
    if (stored && !asHost) {
        Statement remove(context.database, "DELETE FROM participants WHERE room_id = ?1 AND player_id = ?2");
        stored = remove.Bind(1, room->id).Bind(2, *playerId).Run();
    }
    // Read after the removal, so on leave the list no longer holds the leaver and an empty list
    // means the last participant has gone. On delete nobody was removed, and the list does not
    // affect the outcome.
    const std::vector<std::string> left = RoomStore::Participants(context.database, room->id);
    if (stored && (asHost || left.empty())) {
        Statement remove(context.database, "DELETE FROM rooms WHERE id = ?1");
        stored = remove.Bind(1, room->id).Run();
    } else if (stored && room->hostPlayerId == *playerId) {
        // The longest-standing participant takes over, as the room service hands the master role on.
        const std::optional<PlayerStore::PlayerRow> next = PlayerStore::Find(context.database, left.front());
        // The list cannot be empty here, because the branch above takes that case. If A, B and C
        // joined in that order and host A leaves, B becomes host. The room row holds its own copy
        // of the host's name, so both columns change together; the name is empty when the player
        // has no row.
        Statement update(context.database, "UPDATE rooms SET host_player_id = ?2, host_name = ?3 WHERE id = ?1");
        stored = update.Bind(1, room->id).Bind(2, left.front()).Bind(3, next ? next->name : std::string()).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, name, ErrorCodes::kLeaveRoom);
    }
    // The payload is a plain true rather than the room model, since the room may have just been
    // deleted.
    return Envelope::Success(name, true, context.NowMillis());
}

BackendReply SyncAlive(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::vector<std::string>> playerIds =
        fields.IdList("PlayerIds", static_cast<size_t>(context.catalogue.maxPlayersPerRoom));
    std::optional<BackendReply> refusal;
    const std::optional<RoomRow> room = ReadRoom(context, fields, "Id", refusal, "sync_alive");
    const std::optional<std::string> hostId = fields.Id("HostId");
    const std::optional<std::string> hostName = fields.Text("HostName");
    const std::optional<std::string> characterId = fields.Id("CharacterId");
    const std::optional<std::string> mapId = fields.Id("MapId");
    const std::optional<std::string> password = fields.Text("Password");
    const std::optional<bool> started = fields.Bool("IsMatchStarted");
    if (fields.Failed()) {
        return Refusal(context, "sync_alive", ErrorCodes::kSyncAlive, fields.Error());
    }
    if (refusal) {
        return *refusal;
    }
    // This one list serves both the checks and the removal loop below.
    const std::vector<std::string> participants = RoomStore::Participants(context.database, room->id);
    const auto inRoom = [&](const std::string& id) {
        return std::find(participants.begin(), participants.end(), id) != participants.end();
    };
    // HostId names the sender, who need not be the stored host; the update below makes them the
    // host.
    if (!inRoom(*hostId)) {
        return Refusal(context, "sync_alive", ErrorCodes::kSyncAlive, "The sender is not in this room.");
    }
    // The list may drop players but not add them. An empty list passes the first test, as all_of
    // is true for no elements, and is refused by the second. Since the host must be listed, at
    // least one participant remains after the removals.
    if (!std::all_of(playerIds->begin(), playerIds->end(), inRoom) ||
        std::find(playerIds->begin(), playerIds->end(), *hostId) == playerIds->end()) {
        return Refusal(context, "sync_alive", ErrorCodes::kSyncAlive,
                       "The player list names players who are not in this room, or leaves out the host.");
    }
    Transaction transaction(context.database);
    bool stored = transaction.Began();
    // Removes the participants missing from the list: with A, B and C in the room and a list of A
    // and C, B is deleted.
    for (const std::string& player : participants) {
        if (stored && std::find(playerIds->begin(), playerIds->end(), player) == playerIds->end()) {
            Statement remove(context.database, "DELETE FROM participants WHERE room_id = ?1 AND player_id = ?2");
            stored = remove.Bind(1, room->id).Bind(2, player).Run();
        }
    }
    // Overwrites the room's details with the reported values, even those that did not change. The
    // creation time and master level are not part of the report and stay.
    if (stored) {
        Statement update(context.database,
                         "UPDATE rooms SET host_player_id = ?2, host_name = ?3, character_id = ?4, map_id = ?5, "
                         "password = ?6, is_match_started = ?7 WHERE id = ?1");
        update.Bind(1, room->id).Bind(2, *hostId).Bind(3, *hostName).Bind(4, *characterId).Bind(5, *mapId);
        // The flag is stored as 1 or 0, and RoomStore::Find reads anything but 0 as started.
        stored = update.Bind(6, *password).Bind(7, *started ? 1 : 0).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "sync_alive", ErrorCodes::kSyncAlive);
    }
    return Answer(context, "sync_alive", room->id);
}

BackendReply Migrate(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    std::optional<BackendReply> refusal;
    const std::optional<RoomRow> room = ReadRoom(context, fields, "Id", refusal, "migrate");
    const std::optional<std::string> characterId = fields.Id("CharacterId");
    if (fields.Failed()) {
        return Refusal(context, "migrate", ErrorCodes::kMigrateHost, fields.Error());
    }
    if (refusal) {
        return *refusal;
    }
    if (!RoomStore::IsParticipant(context.database, room->id, *playerId)) {
        return Refusal(context, "migrate", ErrorCodes::kMigrateHost, "The player is not in this room.");
    }
    const std::optional<PlayerStore::PlayerRow> player = PlayerStore::Find(context.database, *playerId);
    // The sender becomes host with their own character, while map, password and match state stay.
    // This is a single statement, so no explicit transaction is opened.
    Statement update(context.database,
                     "UPDATE rooms SET host_player_id = ?2, host_name = ?3, character_id = ?4 WHERE id = ?1");
    // The conditional makes a temporary string, which lives until the end of the full expression
    // and thus through Run; splitting the chain would end it earlier.
    if (!update.Bind(1, room->id).Bind(2, *playerId).Bind(3, player ? player->name : "").Bind(4, *characterId).Run()) {
        return StoreFailed(context, "migrate", ErrorCodes::kMigrateHost);
    }
    return Answer(context, "migrate", room->id);
}

BackendReply List(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.query);
    const std::optional<int64_t> level = fields.Int("MasterLevel", 0, 1'000'000);
    // A count below 1 or above the catalogue's maximum fails the request instead of being clamped.
    const std::optional<int64_t> count = fields.Int("Howmany", 1, context.catalogue.roomListMax);
    if (fields.Failed()) {
        return Refusal(context, "list", ErrorCodes::kGetRoomList, fields.Error());
    }
    nlohmann::ordered_json rooms = nlohmann::ordered_json::array();
    std::vector<std::string> ids;
    {
        // Finds rooms not yet started whose level is within the range on either side, bounds
        // included: level 20 with a range of 5 matches 15 to 25. The oldest come first, and the id
        // settles equal times so the order is stable. The block ends this statement before the
        // loop below runs further queries.
        Statement select(context.database,
                         "SELECT id FROM rooms WHERE is_match_started = 0 AND ABS(master_level - ?1) <= ?2 "
                         "ORDER BY created_at, id LIMIT ?3");
        select.Bind(1, *level).Bind(2, context.catalogue.matchmakingRange).Bind(3, *count);
        while (select.Step()) {
            ids.push_back(select.ColumnText(0));
        }
    }
    // Keeps the order of the query. Building each entry takes a lookup of the room and another
    // query for its participants.
    for (const std::string& id : ids) {
        rooms.push_back(RoomStore::RoomModel(context.database, *RoomStore::Find(context.database, id)));
    }
    return Envelope::Success("list", std::move(rooms), context.NowMillis());
}

}  // namespace

// Every route here needs a token. The stored closures hold the context by reference, so it must
// outlive the router's use of them, while each handler is copied into its closure.
void RoomController::Register(Router& router, BackendContext& context) {
    auto add = [&](std::string_view method, std::string_view path, auto handler) {
        router.Add(method, path, RouteAccess::Token,
                   [&context, handler](const BackendRequest& request) { return handler(context, request); });
    };
    add("POST", "/api/Room/create", Create);
    add("POST", "/api/Room/join", Join);
    // The lambda fixes the host flag, giving Leave the two-parameter form that add expects.
    add("POST", "/api/Room/leave", [](BackendContext& c, const BackendRequest& r) { return Leave(c, r, false); });
    add("POST", "/api/Room/delete", [](BackendContext& c, const BackendRequest& r) { return Leave(c, r, true); });
    add("POST", "/api/Room/sync_alive", SyncAlive);
    add("POST", "/api/Room/migrate", Migrate);
    add("GET", "/api/Room/list", List);
}

}  // namespace Korvel::Services::Backend
