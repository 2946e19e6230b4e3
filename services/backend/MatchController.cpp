#include "services/backend/MatchController.h"

#include <algorithm>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/FieldReader.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/PlayerStore.h"
#include "services/backend/RoomStore.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace {

// A score record is small; anything far larger is no score record.
constexpr size_t kMaxScoreRecordBytes = 64 * 1024;

BackendReply StoreFailed(BackendContext& context, std::string_view name, std::string_view code) {
    context.Log(BackendLogLevel::Error, std::string(name) + ": the database refused the write");
    return Refusal(context, name, code, "The request could not be stored.");
}

struct MatchRow {
    std::string id;
    std::string roomId;
    int64_t createdAt = 0;
};

std::optional<MatchRow> FindMatch(BackendDatabase& database, std::string_view matchId) {
    Statement select(database, "SELECT room_id, created_at FROM matches WHERE id = ?1");
    select.Bind(1, matchId);
    if (!select.Step()) {
        return std::nullopt;
    }
    return MatchRow{std::string(matchId), select.ColumnText(0), select.ColumnInt(1)};
}

std::optional<int64_t> MatchRerolls(BackendDatabase& database, std::string_view matchId, std::string_view playerId) {
    Statement select(database, "SELECT rerolls FROM match_participants WHERE match_id = ?1 AND player_id = ?2");
    select.Bind(1, matchId).Bind(2, playerId);
    if (!select.Step()) {
        return std::nullopt;
    }
    return select.ColumnInt(0);
}

BackendReply MatchAnswer(BackendContext& context, const MatchRow& match) {
    nlohmann::ordered_json model;
    model["Id"] = match.id;
    model["CreatedDate"] = PlayerStore::IsoTime(match.createdAt);
    const std::optional<RoomStore::RoomRow> room = RoomStore::Find(context.database, match.roomId);
    model["Room"] = room ? RoomStore::RoomModel(context.database, *room) : nlohmann::ordered_json();
    return Envelope::Success("start", std::move(model), context.NowMillis());
}

BackendReply Start(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> typedRoom = fields.Id("RoomId");
    const std::optional<std::string> teamfightId = fields.Id("RavoduzazId");
    if (fields.Failed()) {
        return Refusal(context, "start", ErrorCodes::kStartMatch, fields.Error());
    }
    BackendDatabase& database = context.database;
    const std::optional<std::string> roomId = RoomStore::NormaliseRoomId(*typedRoom);
    const std::optional<RoomStore::RoomRow> room = roomId ? RoomStore::Find(database, *roomId) : std::nullopt;
    if (!room) {
        return Refusal(context, "start", ErrorCodes::kRoomNotFound, "No room has this id.");
    }
    if (room->hostPlayerId != *playerId) {
        return Refusal(context, "start", ErrorCodes::kStartMatch, "Only the room's host may start its match.");
    }
    {
        Statement existing(database, "SELECT id FROM matches WHERE room_id = ?1 AND teamfight_id = ?2");
        existing.Bind(1, room->id).Bind(2, *teamfightId);
        if (existing.Step()) {
            return MatchAnswer(context, *FindMatch(database, existing.ColumnText(0)));
        }
    }
    const MatchRow match{PlayerStore::NewPlayerId(), room->id, context.NowSeconds()};
    Transaction transaction(database);
    bool stored = transaction.Began() && !match.id.empty();
    if (stored) {
        Statement insert(database,
                         "INSERT INTO matches (id, room_id, teamfight_id, started_by, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
        stored = insert.Bind(1, match.id).Bind(2, room->id).Bind(3, *teamfightId).Bind(4, *playerId)
                     .Bind(5, match.createdAt)
                     .Run();
    }
    if (stored) {
        Statement copy(database,
                       "INSERT INTO match_participants (match_id, player_id) "
                       "SELECT ?1, player_id FROM participants WHERE room_id = ?2");
        stored = copy.Bind(1, match.id).Bind(2, room->id).Run();
    }
    if (stored) {
        Statement update(database, "UPDATE rooms SET is_match_started = 1 WHERE id = ?1");
        stored = update.Bind(1, room->id).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "start", ErrorCodes::kStartMatch);
    }
    return MatchAnswer(context, match);
}

// The PlayerId of a result node, which must be one of the match's participants.
bool NodeNamesParticipant(const nlohmann::json& node, BackendDatabase& database, std::string_view matchId) {
    if (!node.is_object() || !node.contains("PlayerId") || !node["PlayerId"].is_string()) {
        return false;
    }
    return MatchRerolls(database, matchId, node["PlayerId"].get<std::string>()).has_value();
}

BackendReply End(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> data = fields.Text("Data", kMaxScoreRecordBytes);
    if (fields.Failed()) {
        return Refusal(context, "end", ErrorCodes::kEndMatch, fields.Error());
    }
    const nlohmann::json record = nlohmann::json::parse(*data, nullptr, false);
    const auto text = [&](const char* key) { return record.contains(key) && record[key].is_string(); };
    const auto integer = [&](const char* key) { return record.contains(key) && record[key].is_number_integer(); };
    if (!record.is_object() || !text("SenderId") || !text("MatchId") || !integer("Score") || !integer("Result") ||
        (record["Result"] != 0 && record["Result"] != 1) ||
        (record.contains("HiderNodeList") && !record["HiderNodeList"].is_array() &&
         !record["HiderNodeList"].is_null())) {
        return Refusal(context, "end", ErrorCodes::kScoreValidation, "Data is not a score record.");
    }
    if (record["SenderId"] != *playerId) {
        return Refusal(context, "end", ErrorCodes::kScoreValidation, "The score record names another sender.");
    }
    BackendDatabase& database = context.database;
    const std::string matchId = record["MatchId"].get<std::string>();
    const std::optional<MatchRow> match = IsValidId(matchId) ? FindMatch(database, matchId) : std::nullopt;
    if (!match) {
        return Refusal(context, "end", ErrorCodes::kEndMatch, "No match has this id.");
    }
    if (!MatchRerolls(database, matchId, *playerId)) {
        return Refusal(context, "end", ErrorCodes::kEndMatch, "The sender did not take part in this match.");
    }
    const nlohmann::json seeker = record.value("SeekerNode", nlohmann::json());
    const nlohmann::json hiders = record.value("HiderNodeList", nlohmann::json::array());
    const bool strangers =
        (!seeker.is_null() && !NodeNamesParticipant(seeker, database, matchId)) ||
        std::any_of(hiders.begin(), hiders.end(),
                    [&](const nlohmann::json& node) { return !NodeNamesParticipant(node, database, matchId); });
    if (strangers) {
        return Refusal(context, "end", ErrorCodes::kScoreValidation,
                       "The score record names players who did not take part in this match.");
    }
    {
        Statement existing(database, "SELECT 1 FROM reports WHERE match_id = ?1 AND player_id = ?2");
        existing.Bind(1, matchId).Bind(2, *playerId);
        if (existing.Step()) {
            return Refusal(context, "end", ErrorCodes::kScoreValidation, "This player's score is already stored.");
        }
    }
    Statement insert(database, "INSERT INTO reports (match_id, player_id, data, received_at) VALUES (?1, ?2, ?3, ?4)");
    if (!insert.Bind(1, matchId).Bind(2, *playerId).Bind(3, *data).Bind(4, context.NowSeconds()).Run()) {
        return StoreFailed(context, "end", ErrorCodes::kEndMatch);
    }
    const std::optional<PlayerStore::PlayerRow> player = PlayerStore::Find(database, *playerId);
    nlohmann::ordered_json answer;
    answer["BestScoreId"] = record.value("BestScoreId", nlohmann::json());
    answer["SeekerNode"] = seeker;
    answer["HiderNodeList"] = hiders;
    answer["ValidationMessages"] = nlohmann::ordered_json::array();
    answer["MasterLevel"] = player ? player->masterLevel : 0;
    return Envelope::Success("end", std::move(answer), context.NowMillis());
}

BackendReply Reroll(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> matchId = fields.Id("MatchId");
    const std::optional<std::string> teamfightId = fields.Id("RavoduzazId");
    if (fields.Failed()) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, fields.Error());
    }
    BackendDatabase& database = context.database;
    const std::optional<int64_t> rolled = MatchRerolls(database, *matchId, *playerId);
    if (!rolled) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, "The player is in no match of this id.");
    }
    const auto cost = context.catalogue.rerollCosts.find(*rolled + 1);
    if (cost == context.catalogue.rerollCosts.end()) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, "No reroll is left in this match.");
    }
    if (PlayerStore::Balance(database, *playerId, cost->second.currency) < cost->second.amount) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, "Not enough currency for this reroll.");
    }
    Transaction transaction(database);
    bool stored = transaction.Began() &&
                  PlayerStore::AddCurrency(database, *playerId, cost->second.currency, -cost->second.amount);
    if (stored) {
        Statement update(database,
                         "UPDATE match_participants SET rerolls = rerolls + 1 WHERE match_id = ?1 AND player_id = ?2");
        stored = update.Bind(1, *matchId).Bind(2, *playerId).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "hiding_object", ErrorCodes::kDefault);
    }
    nlohmann::ordered_json answer;
    answer["Wallet"] = PlayerStore::Wallet(database, *playerId);
    const int64_t next = *rolled + 2;
    answer["NextRerollNumber"] =
        context.catalogue.rerollCosts.count(next) != 0 ? nlohmann::ordered_json(next) : nlohmann::ordered_json();
    answer["IsRerollSuccess"] = true;
    return Envelope::Success("hiding_object", std::move(answer), context.NowMillis());
}

}  // namespace

void MatchController::Register(Router& router, BackendContext& context) {
    auto add = [&](std::string_view path, auto handler) {
        router.Add("POST", path, RouteAccess::Token,
                   [&context, handler](const BackendRequest& request) { return handler(context, request); });
    };
    add("/api/Match/start", Start);
    add("/api/Match/end", End);
    add("/api/Reroll/hiding_object", Reroll);
}

}  // namespace Korvel::Services::Backend
