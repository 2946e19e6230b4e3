/*
 * Keeps rooms and their participants in two tables, creates and checks room ids, and turns a
 * stored room into the JSON model of the answers. Functions that write report failure by returning
 * false and open no transaction, so a caller with several writes must group them. Participants
 * come back in the order they joined, and callers rely on this to choose the next host.
 */
#include "services/backend/RoomStore.h"

#include <algorithm>
#include <cctype>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/PlayerStore.h"
#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend::RoomStore {

std::optional<std::string> NormaliseRoomId(std::string_view typed) {
    if (typed.size() != kRoomIdLength) {
        return std::nullopt;
    }
    std::string id(typed);
    // Upper-casing comes before the alphabet check so that typed lower-case letters are accepted.
    // The unsigned char parameter matters: toupper is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
    if (id.find_first_not_of(kRoomIdAlphabet) != std::string::npos) {
        return std::nullopt;
    }
    return id;
}

// Draws ids until one is free, at most 16 times. An empty result means that the random source
// failed or all tries were taken, and the caller must check for it.
std::string NewRoomId(BackendDatabase& database) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::optional<std::string> hex = Secrets::RandomHex(kRoomIdLength * 2);
        if (!hex) {
            return {};
        }
        std::string id;
        for (size_t i = 0; i < kRoomIdLength; ++i) {
            // Two random bytes per character keep the bias of the modulo below one part in two thousand.
            const unsigned value = static_cast<unsigned>(std::stoul(hex->substr(i * 4, 4), nullptr, 16));
            // For example, the digits "0100" are 256, which in an alphabet of 30 characters picks
            // index 16.
            id.push_back(kRoomIdAlphabet[value % kRoomIdAlphabet.size()]);
        }
        if (!Find(database, id)) {
            return id;
        }
    }
    return {};
}

// The id is matched as given, so typed ids must go through NormaliseRoomId first. Column numbers
// follow the SELECT list, and a change there must be repeated below.
std::optional<RoomRow> Find(BackendDatabase& database, std::string_view roomId) {
    Statement select(database,
                     "SELECT created_at, host_player_id, host_name, character_id, map_id, password, master_level, "
                     "is_match_started FROM rooms WHERE id = ?1");
    select.Bind(1, roomId);
    if (!select.Step()) {
        return std::nullopt;
    }
    return RoomRow{std::string(roomId),  select.ColumnInt(0),  select.ColumnText(1),
                   select.ColumnText(2), select.ColumnText(3), select.ColumnText(4),
                   select.ColumnText(5), select.ColumnInt(6),  select.ColumnInt(7) != 0};
}

std::vector<std::string> Participants(BackendDatabase& database, std::string_view roomId) {
    std::vector<std::string> players;
    // The join time is in whole seconds, so rowid orders players who joined within the same
    // second.
    Statement select(database, "SELECT player_id FROM participants WHERE room_id = ?1 ORDER BY joined, rowid");
    select.Bind(1, roomId);
    while (select.Step()) {
        players.push_back(select.ColumnText(0));
    }
    return players;
}

bool IsParticipant(BackendDatabase& database, std::string_view roomId, std::string_view playerId) {
    Statement select(database, "SELECT 1 FROM participants WHERE room_id = ?1 AND player_id = ?2");
    select.Bind(1, roomId).Bind(2, playerId);
    return select.Step();
}

// The match state of the row passed in is not used: a new room is stored as not started. A failed
// participant stops the rest but leaves the earlier inserts, so the caller needs a transaction to
// undo them.
bool Create(BackendContext& context, const RoomRow& room, const std::vector<std::string>& participants) {
    Statement insert(context.database,
                     "INSERT INTO rooms (id, created_at, host_player_id, host_name, character_id, map_id, password, "
                     "master_level, is_match_started) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0)");
    insert.Bind(1, room.id).Bind(2, room.createdAt).Bind(3, room.hostPlayerId).Bind(4, room.hostName);
    insert.Bind(5, room.characterId).Bind(6, room.mapId).Bind(7, room.password).Bind(8, room.masterLevel);
    if (!insert.Run()) {
        return false;
    }
    return std::all_of(participants.begin(), participants.end(),
                       [&](const std::string& player) { return AddParticipant(context, room.id, player); });
}

bool AddParticipant(BackendContext& context, std::string_view roomId, std::string_view playerId) {
    // A row that would break a uniqueness constraint is skipped, which leaves the earlier join
    // time and thus the player's place in the order.
    Statement insert(context.database,
                     "INSERT OR IGNORE INTO participants (room_id, player_id, joined) VALUES (?1, ?2, ?3)");
    return insert.Bind(1, roomId).Bind(2, playerId).Bind(3, context.NowSeconds()).Run();
}

nlohmann::ordered_json RoomModel(BackendDatabase& database, const RoomRow& room) {
    // Starts as an object so that a room without participants gives {} rather than null. Entries
    // keep their insertion order, here the join order.
    nlohmann::ordered_json participants = nlohmann::ordered_json::object();
    {
        // The left join keeps a participant who has no player row and reports level 0 for them.
        Statement select(database,
                         "SELECT p.player_id, COALESCE(pl.master_level, 0) FROM participants p "
                         "LEFT JOIN players pl ON pl.id = p.player_id WHERE p.room_id = ?1 ORDER BY p.joined, p.rowid");
        select.Bind(1, room.id);
        while (select.Step()) {
            const std::string player = select.ColumnText(0);
            participants[player] = {{"PlayerId", player}, {"MasterLevel", select.ColumnInt(1)}};
        }
    }
    nlohmann::ordered_json model;
    model["Id"] = room.id;
    model["CreatedDate"] = PlayerStore::IsoTime(room.createdAt);
    model["HostPlayerId"] = room.hostPlayerId;
    model["HostName"] = room.hostName;
    model["CharacterId"] = room.characterId;
    model["MapId"] = room.mapId;
    model["Password"] = room.password;
    model["Participants"] = std::move(participants);
    model["MasterLevel"] = room.masterLevel;
    model["IsMatchStarted"] = room.matchStarted;
    return model;
}

}  // namespace Korvel::Services::Backend::RoomStore
