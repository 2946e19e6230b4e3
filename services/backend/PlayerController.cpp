/*
 * Answers the player requests with one pattern: read the fields, refuse bad ones, find the player,
 * write the change, then join the hub group and answer with the player's model. Fields are
 * dereferenced only after Failed() has been ruled out, and the hub is touched only once the
 * database write has succeeded. Register ties each path to its handler; the paired social
 * endpoints share one handler and differ in a flag or a name. The handlers keep no state of their
 * own and work through the BackendContext they are given.
 */
#include "services/backend/PlayerController.h"

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/FieldReader.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/HubServer.h"
#include "services/backend/PlayerStore.h"
#include "services/backend/Router.h"
#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend {

namespace {

using PlayerStore::PlayerRow;

// Builds the model from the row passed in plus fresh reads of the other tables. A caller that has
// just changed a column of `players` shown in the model must therefore update its row first, as
// UpdateName does.
BackendReply Answer(BackendContext& context, std::string_view name, const PlayerRow& player) {
    return Envelope::Success(name, PlayerStore::PlayerModel(context.database, player), context.NowMillis());
}

BackendReply Unknown(BackendContext& context, std::string_view name) {
    return Refusal(context, name, ErrorCodes::kPlayerNotFound, "No player has this id.");
}

// The caller gets a general text; the log line at Error level is what tells a failed write from an
// ordinary refusal.
BackendReply StoreFailed(BackendContext& context, std::string_view name) {
    context.Log(BackendLogLevel::Error, std::string(name) + ": the database refused the write");
    return Refusal(context, name, ErrorCodes::kDefault, "The request could not be stored.");
}

// The player's hub group follows the connection id the game sends; an id the hub does not know joins nothing.
void JoinHub(BackendContext& context, const std::string& playerId, const std::string& connectionId) {
    if (context.hub != nullptr && !connectionId.empty()) {
        context.hub->JoinPlayerGroup(playerId, connectionId);
    }
}

std::string GuestName() {
    // Three random bytes give six hex digits, as in "Guest3fa91c". When no random bytes can be
    // had, a fixed tail is used instead of failing the registration; no handler here looks a
    // player up by name.
    const std::optional<std::string> hex = Secrets::RandomHex(3);
    return "Guest" + (hex ? *hex : std::string("000000"));
}

// register and register_with_social: a taken id gets a fresh one (the game keeps the id of the answer).
BackendReply RegisterPlayer(BackendContext& context, const BackendRequest& request, bool social) {
    const std::string_view name = social ? "register_with_social" : "register";
    // This code is used for bad fields only. A login that is already registered is refused with
    // kPlayerExist in both cases.
    const std::string_view code = social ? ErrorCodes::kRegisterWithSocial : ErrorCodes::kPlayerExist;
    FieldReader fields(request.form);
    std::optional<std::string> id = fields.Id("Id");
    std::optional<std::string> socialId;
    std::optional<std::string> provider;
    if (social) {
        socialId = fields.Id("SocialId");
        provider = fields.Id("Social");
    }
    const std::optional<std::string> connection = fields.Text("ConnectionId", kMaxIdLength);
    if (fields.Failed()) {
        return Refusal(context, name, code, fields.Error());
    }
    BackendDatabase& database = context.database;
    // Asked before the transaction opens, so a repeated registration with the same login ends here
    // without creating a second player.
    if (social && !PlayerStore::PlayerForSocial(database, *provider, *socialId).empty()) {
        return Refusal(context, name, ErrorCodes::kPlayerExist, "A player is already registered with this login.");
    }
    // Opened before the id is looked up, so the look-up, the new player, the login and the
    // connection id belong to one unit and a failure in a later step never reaches Commit.
    Transaction transaction(database);
    if (PlayerStore::Find(database, *id)) {
        id = PlayerStore::NewPlayerId();
    }
    // The order of the tests matters: Create runs only when the transaction has begun and the id
    // is usable. NewPlayerId gives an empty id when it gets no random bytes, and that must not
    // become a player.
    if (!transaction.Began() || id->empty() || !PlayerStore::Create(context, *id, GuestName())) {
        return StoreFailed(context, name);
    }
    if (social) {
        // The row names the player by id, so it is written after Create, and with the final id,
        // which may differ from the one requested.
        Statement insert(database, "INSERT INTO social_logins (social, social_id, player_id) VALUES (?1, ?2, ?3)");
        if (!insert.Bind(1, *provider).Bind(2, *socialId).Bind(3, *id).Run()) {
            return StoreFailed(context, name);
        }
    }
    // Create does not set the connection id, so it is stored by a statement of its own within the
    // same transaction.
    Statement update(database, "UPDATE players SET connection_id = ?2 WHERE id = ?1");
    if (!update.Bind(1, *id).Bind(2, *connection).Run() || !transaction.Commit()) {
        return StoreFailed(context, name);
    }
    // Joined after the commit, so a registration that failed to store leaves no group behind in
    // the hub.
    JoinHub(context, *id, *connection);
    // The row is read back because Create writes only the id, name and creation time; the level
    // and match counts come from the table.
    return Answer(context, name, *PlayerStore::Find(database, *id));
}

// exist_with_social and get_by_social: the same look-up; an unknown login is the "no player" form.
BackendReply BySocial(BackendContext& context, const BackendRequest& request, std::string_view name) {
    FieldReader fields(request.query);
    const std::optional<std::string> socialId = fields.Id("SocialId");
    const std::optional<std::string> provider = fields.Id("Social");
    const std::optional<std::string> connection = fields.Text("ConnectionId", kMaxIdLength);
    if (fields.Failed()) {
        return Refusal(context, name, ErrorCodes::kGetPlayerWithSocial, fields.Error());
    }
    const ReadScope scope(context.database);
    const std::string playerId = PlayerStore::PlayerForSocial(context.database, *provider, *socialId);
    const std::optional<PlayerRow> player =
        playerId.empty() ? std::nullopt : PlayerStore::Find(context.database, playerId);
    if (!player) {
        // An unknown login is a successful answer with null data, so the caller can ask whether a
        // player exists without getting an error.
        return Envelope::Success(name, nullptr, context.NowMillis());
    }
    if (!PlayerStore::RememberConnection(context.database, *player, *connection)) {
        return StoreFailed(context, name);
    }
    JoinHub(context, player->id, *connection);
    // The row was read before the connection id was stored, but the model does not show that id,
    // so no second read is needed.
    return Answer(context, name, *player);
}

BackendReply Get(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.query);
    const std::optional<std::string> id = fields.Id("Id");
    const std::optional<std::string> connection = fields.Text("ConnectionId", kMaxIdLength);
    if (fields.Failed()) {
        return Refusal(context, "get", ErrorCodes::kGetPlayerById, fields.Error());
    }
    const ReadScope scope(context.database);
    const std::optional<PlayerRow> player = PlayerStore::Find(context.database, *id);
    if (!player) {
        return Unknown(context, "get");
    }
    if (!PlayerStore::RememberConnection(context.database, *player, *connection)) {
        return StoreFailed(context, "get");
    }
    JoinHub(context, player->id, *connection);
    return Answer(context, "get", *player);
}

BackendReply BindSocial(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> id = fields.Id("Id");
    const std::optional<std::string> socialId = fields.Id("SocialId");
    const std::optional<std::string> provider = fields.Id("Social");
    if (fields.Failed()) {
        return Refusal(context, "bind_social", ErrorCodes::kGuestBindSocial, fields.Error());
    }
    const std::optional<PlayerRow> player = PlayerStore::Find(context.database, *id);
    if (!player) {
        return Unknown(context, "bind_social");
    }
    const std::string owner = PlayerStore::PlayerForSocial(context.database, *provider, *socialId);
    // Binding a login the player already holds succeeds without a write, so a repeated request
    // does no harm. This test must precede the next one, which would refuse any login that has an
    // owner.
    if (owner == *id) {
        return Answer(context, "bind_social", *player);
    }
    if (!owner.empty()) {
        return Refusal(context, "bind_social", ErrorCodes::kGuestBindSocial, "This login belongs to another player.");
    }
    Statement insert(context.database, "INSERT INTO social_logins (social, social_id, player_id) VALUES (?1, ?2, ?3)");
    if (!insert.Bind(1, *provider).Bind(2, *socialId).Bind(3, *id).Run()) {
        return StoreFailed(context, "bind_social");
    }
    // The player row is unchanged by the insert; the model reads the logins anew and so already
    // lists the one just bound.
    return Answer(context, "bind_social", *player);
}

BackendReply UpdateName(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> id = fields.Id("Id");
    const std::optional<std::string> name = fields.Text("Name");
    if (fields.Failed()) {
        return Refusal(context, "update_name", ErrorCodes::kUpdateName, fields.Error());
    }
    // The name is judged before the player is looked up, so a bad name with an unknown id is
    // refused for the name.
    if (!context.catalogue.AcceptsName(*name)) {
        return Refusal(context, "update_name", ErrorCodes::kInvalidName,
                       "A name has " + std::to_string(context.catalogue.minNameLength) + " to " +
                           std::to_string(context.catalogue.maxNameLength) +
                           " letters or digits and no word of the bad-word list.");
    }
    std::optional<PlayerRow> player = PlayerStore::Find(context.database, *id);
    if (!player) {
        return Unknown(context, "update_name");
    }
    Statement update(context.database, "UPDATE players SET name = ?2 WHERE id = ?1");
    if (!update.Bind(1, *id).Bind(2, *name).Run()) {
        return StoreFailed(context, "update_name");
    }
    // The row was read before the update and would otherwise answer with the old name.
    player->name = *name;
    return Answer(context, "update_name", *player);
}

BackendReply UpdateSignalR(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> id = fields.Id("Id");
    // Read with Id rather than Text as in the other handlers, since here the connection id is the
    // point of the request.
    const std::optional<std::string> connection = fields.Id("ConnectionId");
    if (fields.Failed()) {
        return Refusal(context, "update_signalr", ErrorCodes::kDefault, fields.Error());
    }
    const std::optional<PlayerRow> player = PlayerStore::Find(context.database, *id);
    if (!player) {
        return Unknown(context, "update_signalr");
    }
    // Refused before anything is stored, so the player's earlier connection id stays in place.
    // Without a hub there is nothing to ask and the id is accepted as given.
    if (context.hub != nullptr && !context.hub->IsConnected(*connection)) {
        return Refusal(context, "update_signalr", ErrorCodes::kDefault, "No hub connection has this id.");
    }
    if (!PlayerStore::RememberConnection(context.database, *player, *connection)) {
        return StoreFailed(context, "update_signalr");
    }
    JoinHub(context, player->id, *connection);
    return Envelope::Success("update_signalr", true, context.NowMillis());
}

BackendReply Delete(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> id = fields.Id("Id");
    if (fields.Failed()) {
        return Refusal(context, "delete", ErrorCodes::kDefault, fields.Error());
    }
    // A DELETE that matches no row still succeeds in SQL, so an unknown id has to be found out
    // beforehand.
    if (!PlayerStore::Find(context.database, *id)) {
        return Unknown(context, "delete");
    }
    // The player's rows in other tables go with it (ON DELETE CASCADE); rooms they host keep running without them.
    Transaction transaction(context.database);
    Statement remove(context.database, "DELETE FROM players WHERE id = ?1");
    if (!transaction.Began() || !remove.Bind(1, *id).Run() || !transaction.Commit()) {
        return StoreFailed(context, "delete");
    }
    return Envelope::Success("delete", true, context.NowMillis());
}

}  // namespace

void PlayerController::Register(Router& router, BackendContext& context) {
    // The stored lambda keeps its own copy of `handler`, as `add` returns long before a request
    // arrives, but only a reference to `context`, which must therefore outlive the router's use of
    // these routes.
    auto add = [&](std::string_view method, std::string_view path, auto handler) {
        router.Add(method, path, RouteAccess::Token,
                   [&context, handler](const BackendRequest& request) { return handler(context, request); });
    };
    // RegisterPlayer and BySocial take a third argument, which these small lambdas fix; the other
    // handlers already have the expected form.
    add("POST", "/api/Player/register",
        [](BackendContext& c, const BackendRequest& r) { return RegisterPlayer(c, r, false); });
    add("POST", "/api/Player/register_with_social",
        [](BackendContext& c, const BackendRequest& r) { return RegisterPlayer(c, r, true); });
    add("GET", "/api/Player/exist_with_social",
        [](BackendContext& c, const BackendRequest& r) { return BySocial(c, r, "exist_with_social"); });
    add("GET", "/api/Player/get_by_social",
        [](BackendContext& c, const BackendRequest& r) { return BySocial(c, r, "get_by_social"); });
    add("GET", "/api/Player/get", Get);
    add("POST", "/api/Player/bind_social", BindSocial);
    add("POST", "/api/Player/update_name", UpdateName);
    add("POST", "/api/Player/update_signalr", UpdateSignalR);
    add("POST", "/api/Player/delete", Delete);
}

}  // namespace Korvel::Services::Backend
