/*
 * Answers the requests that change a player's equipment, open loot boxes and record tutorial
 * progress. A handler reads its fields through a FieldReader, refuses on the first problem, checks
 * that the player exists, applies the game rules from the catalogue and only then writes through
 * the database. Handlers that make several writes group them in a Transaction and commit only when
 * all of them succeeded. The equipment handlers share one rule check and one answer, which is read
 * back from the database after the write.
 */
#include "services/backend/EquipmentController.h"

#include <algorithm>
#include <set>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/FieldReader.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/PlayerStore.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace {

// Upper bound for preset numbers, which start at 1. EquipMultiple applies the same bound to the
// number of the favourites list.
constexpr int64_t kMaxPresetNumber = 10;
// Most checkpoints one tutorial request may carry. It also sizes the longest JSON text that
// UpdateTutorial accepts.
constexpr size_t kMaxCheckpoints = 256;

// Shared ending for failed writes. The log names the endpoint at error level, while the player
// gets a fixed text without database detail.
BackendReply StoreFailed(BackendContext& context, std::string_view name) {
    context.Log(BackendLogLevel::Error, std::string(name) + ": the database refused the write");
    return Refusal(context, name, ErrorCodes::kDefault, "The request could not be stored.");
}

// Reads the equipment from the database instead of echoing the request, so after a write the
// client sees what was really stored.
BackendReply EquipAnswer(BackendContext& context, std::string_view name, std::string_view playerId) {
    return Envelope::Success(name, PlayerStore::EquipModel(context.database, playerId), context.NowMillis());
}

// Why the player may not put `itemId` into `socket`; empty when they may.
std::string EquipProblem(BackendContext& context, std::string_view playerId, int socket, std::string_view itemId) {
    // The catalogue checks come first: the null test protects the socket comparison below, and the
    // database is asked about ownership only for an item that exists and fits.
    const GameCatalogue::Item* item = context.catalogue.FindItem(itemId);
    if (item == nullptr) {
        return "An item is unknown.";
    }
    if (item->socket != socket) {
        return "An item does not fit its socket.";
    }
    // An owned amount of zero counts as not owned, so a row alone is not enough to equip an item.
    if (PlayerStore::OwnedAmount(context.database, playerId, itemId) <= 0) {
        return "The player does not own an item.";
    }
    return {};
}

BackendReply Get(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.query);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    // Once Failed() is false, every optional read above holds a value. The dereferences below
    // depend on this check.
    if (fields.Failed()) {
        return Refusal(context, "get", ErrorCodes::kDefault, fields.Error());
    }
    if (!PlayerStore::Find(context.database, *playerId)) {
        return Refusal(context, "get", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    return EquipAnswer(context, "get", *playerId);
}

BackendReply Equip(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<int64_t> preset = fields.Int("PresetNumberStr", 1, kMaxPresetNumber);
    const std::optional<int64_t> socket = fields.Int("SocketType", 0, kSocketCount - 1);
    const std::optional<std::string> itemId = fields.Id("Id");
    if (fields.Failed()) {
        return Refusal(context, "equip", ErrorCodes::kDefault, fields.Error());
    }
    if (!PlayerStore::Find(context.database, *playerId)) {
        return Refusal(context, "equip", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    // The item is checked in full before the write, since SetSocket is given only the ids and
    // numbers and a refusal here must leave the preset unchanged.
    const std::string problem = EquipProblem(context, *playerId, static_cast<int>(*socket), *itemId);
    if (!problem.empty()) {
        return Refusal(context, "equip", ErrorCodes::kDefault, problem);
    }
    // The preset is turned back into text from the parsed number, so "01" and "1" both become "1"
    // and name the same preset.
    if (!PlayerStore::SetSocket(context.database, *playerId, std::to_string(*preset), static_cast<int>(*socket),
                                *itemId)) {
        return StoreFailed(context, "equip");
    }
    return EquipAnswer(context, "equip", *playerId);
}

// Changes several sockets of one preset and one favourites list as a single step. All checks on
// the request, the player and the items finish before the first write.
BackendReply EquipMultiple(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<int64_t> preset = fields.Int("PresetNumberStr", 1, kMaxPresetNumber);
    const std::optional<std::vector<int>> sockets = fields.SocketList("SocketTypes");
    const std::optional<std::vector<std::string>> ids = fields.IdList("Ids", kSocketCount);
    const std::optional<int64_t> favouriteList = fields.Int("FavoriteNumberStr", 1, kMaxPresetNumber);
    // A negative count from the catalogue is raised to 0 before the cast, because as a size_t it
    // would become a huge limit. With a limit of 0 only the empty list passes.
    const std::optional<std::vector<std::string>> favourites =
        fields.IdList("FavoriteIds", static_cast<size_t>(std::max(context.catalogue.maxFavourites, 0)));
    // The handler's own checks first ask Failed(), because a list that could not be read is an
    // empty optional and must not be dereferenced. Equal lengths matter because socket i is paired
    // with id i later.
    if (!fields.Failed() && sockets->size() != ids->size()) {
        fields.Fail("SocketTypes and Ids must list as many entries.");
    }
    // A set drops repeats, so a smaller set reveals a duplicate: "2,2" gives two entries but a set
    // of one. Otherwise the later entry would compete with the earlier one for the same socket.
    if (!fields.Failed() && std::set<int>(sockets->begin(), sockets->end()).size() != sockets->size()) {
        fields.Fail("SocketTypes names a socket twice.");
    }
    if (!fields.Failed() &&
        std::set<std::string>(favourites->begin(), favourites->end()).size() != favourites->size()) {
        fields.Fail("FavoriteIds names an item twice.");
    }
    if (fields.Failed()) {
        return Refusal(context, "equip_multiple", ErrorCodes::kDefault, fields.Error());
    }
    if (!PlayerStore::Find(context.database, *playerId)) {
        return Refusal(context, "equip_multiple", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    // One bad pair refuses the whole request, and nothing has been written yet. Two empty lists
    // skip this loop, and the request then concerns only the favourites.
    for (size_t i = 0; i < sockets->size(); ++i) {
        const std::string problem = EquipProblem(context, *playerId, (*sockets)[i], (*ids)[i]);
        if (!problem.empty()) {
            return Refusal(context, "equip_multiple", ErrorCodes::kDefault, problem);
        }
    }
    // Favourites are not put into a socket, so they only have to be known and owned.
    for (const std::string& favourite : *favourites) {
        if (context.catalogue.FindItem(favourite) == nullptr ||
            PlayerStore::OwnedAmount(context.database, *playerId, favourite) <= 0) {
            return Refusal(context, "equip_multiple", ErrorCodes::kDefault, "The player does not own a favourite.");
        }
    }
    Transaction transaction(context.database);
    // The flag carries the result through every step: if the transaction did not begin or a write
    // failed, the loop stops and the remaining writes are skipped.
    bool stored = transaction.Began();
    for (size_t i = 0; stored && i < sockets->size(); ++i) {
        stored = PlayerStore::SetSocket(context.database, *playerId, std::to_string(*preset), (*sockets)[i], (*ids)[i]);
    }
    // The order of the && chain matters. Commit runs last and only after all sockets and the
    // favourites were accepted.
    stored = stored &&
             PlayerStore::SetFavourites(context.database, *playerId, std::to_string(*favouriteList), *favourites) &&
             transaction.Commit();
    if (!stored) {
        return StoreFailed(context, "equip_multiple");
    }
    return EquipAnswer(context, "equip_multiple", *playerId);
}

// One draw of a box: the item id and whether it is a booster with two uses.
std::pair<std::string, int64_t> Draw(BackendContext& context, const GameCatalogue::LootBox& box) {
    // The roll is a remainder of 100, and a tier covers from up to but not including to. A tier
    // with from 0 and to 5 is therefore hit by the rolls 0 to 4. A roll that no tier covers keeps
    // the common booster set below.
    const int64_t roll = static_cast<int64_t>(context.random() % 100);
    std::string tier = "common_booster";
    for (const GameCatalogue::GachaTier& candidate : box.tiers) {
        if (roll >= candidate.from && roll < candidate.to) {
            tier = candidate.type;
            break;
        }
    }
    if (tier == "rare_booster" || tier == "common_booster") {
        std::vector<std::string> boosters;
        // Entries 4 and 5 of the default equipment supply the boosters. Empty entries are left
        // out, so the choice below is made only among usable ids.
        for (const std::string& id : {context.catalogue.defaultEquipment[4], context.catalogue.defaultEquipment[5]}) {
            if (!id.empty()) {
                boosters.push_back(id);
            }
        }
        // When neither entry is set, a booster tier falls through to the box's rewards and gives
        // an amount of 1, even for the rare tier.
        if (!boosters.empty()) {
            return {boosters[context.random() % boosters.size()], tier == "rare_booster" ? 2 : 1};
        }
    }
    std::vector<std::string> candidates;
    for (const std::string& id : box.rewards) {
        if (context.catalogue.FindItem(id)->rarity == tier) {
            candidates.push_back(id);
        }
    }
    // A tier without a matching reward falls back to all rewards. The second test catches a box
    // with no rewards, where the remainder below would divide by zero.
    if (candidates.empty()) {
        candidates = box.rewards;
    }
    if (candidates.empty()) {
        return {};
    }
    return {candidates[context.random() % candidates.size()], 1};
}

// Pays for a box and hands out its draws. Price and rewards share one transaction, so Commit is
// not reached when any single write fails.
BackendReply OpenLootBox(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> boxId = fields.Id("Id");
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    if (fields.Failed()) {
        return Refusal(context, "open", ErrorCodes::kDefault, fields.Error());
    }
    const GameCatalogue::LootBox* box = context.catalogue.FindLootBox(*boxId);
    if (box == nullptr) {
        return Refusal(context, "open", ErrorCodes::kDefault, "No loot box has this id.");
    }
    BackendDatabase& database = context.database;
    if (!PlayerStore::Find(database, *playerId)) {
        return Refusal(context, "open", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    // The balance is compared before the transaction starts, so a player who cannot pay gets a
    // clear refusal instead of a storage error. A balance equal to the price is enough.
    if (PlayerStore::Balance(database, *playerId, box->price.currency) < box->price.amount) {
        return Refusal(context, "open", ErrorCodes::kDefault, "Not enough currency for this loot box.");
    }
    Transaction transaction(database);
    // The price is taken as a negative addition, and before any draw, so no reward is written
    // unless the payment was accepted.
    bool stored = transaction.Began() &&
                  PlayerStore::AddCurrency(database, *playerId, box->price.currency, -box->price.amount);
    for (int64_t draw = 0; stored && draw < box->draws; ++draw) {
        const auto [itemId, amount] = Draw(context, *box);
        const GameCatalogue::Item* item = context.catalogue.FindItem(itemId);
        // A drawn id that the catalogue does not know gives nothing for that draw, and the
        // remaining draws still run.
        if (item == nullptr) {
            continue;
        }
        // Boosters are tested first because they are used up and may pile up, so owning one never
        // turns it into currency. For other items ownership is asked again on each draw, which
        // lets an item won earlier in the same box count as owned.
        if (item->booster) {
            stored = PlayerStore::AddItem(database, *playerId, itemId, kRewardConsumable, amount);
        } else if (PlayerStore::OwnedAmount(database, *playerId, itemId) > 0) {
            stored = PlayerStore::AddCurrency(database, *playerId, "Guarantee", box->guarantee);
        } else {
            stored = PlayerStore::AddItem(database, *playerId, itemId, kRewardEquipment, 1);
        }
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "open");
    }
    // Wallet and inventory are read after the commit, so they include the price, the rewards and
    // any guarantee amount. The ordered JSON keeps the keys in the order they are set here.
    nlohmann::ordered_json answer;
    answer["Wallet"] = PlayerStore::Wallet(database, *playerId);
    answer["InventoryItems"] = PlayerStore::Inventory(database, *playerId);
    return Envelope::Success("open", std::move(answer), context.NowMillis());
}

BackendReply UpdateTutorial(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> groupId = fields.Id("GroupId");
    // The limit fits a full list of the longest ids: each takes its characters plus two quotes and
    // a comma, and the two brackets are added once. With ids of 64 characters that is 256 * 67 + 2
    // = 17154. Text also refuses control characters, so the JSON cannot contain line breaks.
    const std::optional<std::string> idsText = fields.Text("Ids", kMaxCheckpoints * (kMaxIdLength + 3) + 2);
    std::vector<std::string> checkpoints;
    if (!fields.Failed()) {
        // With exceptions switched off, malformed JSON yields a discarded value that is not an
        // array, so the check below refuses it like any other wrong type.
        const nlohmann::json ids = nlohmann::json::parse(*idsText, nullptr, false);
        // The type test must come before the element tests, and is_string before get, which would
        // throw on another type. An empty array is valid and adds nothing.
        const bool valid = ids.is_array() && ids.size() <= kMaxCheckpoints &&
                           std::all_of(ids.begin(), ids.end(), [](const nlohmann::json& id) {
                               return id.is_string() && IsValidId(id.get<std::string>());
                           });
        if (!valid) {
            fields.Fail("Field Ids must be a JSON array of checkpoint ids.");
        } else {
            for (const nlohmann::json& id : ids) {
                checkpoints.push_back(id.get<std::string>());
            }
        }
    }
    if (fields.Failed()) {
        return Refusal(context, "Update", ErrorCodes::kDefault, fields.Error());
    }
    BackendDatabase& database = context.database;
    if (!PlayerStore::Find(database, *playerId)) {
        return Refusal(context, "Update", ErrorCodes::kPlayerNotFound, "No player has this id.");
    }
    Transaction transaction(database);
    bool stored = transaction.Began();
    for (const std::string& checkpoint : checkpoints) {
        // Each new row takes the highest position in the player's group plus one, or 1 in an empty
        // group: after position 3, two new checkpoints get 4 and 5. The numbered parameters let
        // the player and group be bound once though they appear twice. OR IGNORE skips a row that
        // breaks a uniqueness rule of the table without reporting an error.
        Statement insert(database,
                         "INSERT OR IGNORE INTO tutorials (player_id, group_id, position, checkpoint) VALUES (?1, ?2, "
                         "(SELECT COALESCE(MAX(position), 0) + 1 FROM tutorials WHERE player_id = ?1 AND group_id = ?2),"
                         " ?3)");
        // After the first failure the remaining statements are no longer run, and the commit below
        // is skipped too.
        stored = stored && insert.Bind(1, *playerId).Bind(2, *groupId).Bind(3, checkpoint).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "Update");
    }
    return Envelope::Success("Update", true, context.NowMillis());
}

}  // namespace

// Every route here is added with token access. The stored handlers keep a reference to the
// context, which must therefore outlive the router's use of them, while the handler itself is
// copied.
void EquipmentController::Register(Router& router, BackendContext& context) {
    auto add = [&](std::string_view method, std::string_view path, auto handler) {
        router.Add(method, path, RouteAccess::Token,
                   [&context, handler](const BackendRequest& request) { return handler(context, request); });
    };
    add("GET", "/api/Equipment/get", Get);
    add("POST", "/api/Equipment/equip", Equip);
    add("POST", "/api/Equipment/equip_multiple", EquipMultiple);
    add("POST", "/api/LootBox/open", OpenLootBox);
    add("POST", "/api/Tutorial/Update", UpdateTutorial);
}

}  // namespace Korvel::Services::Backend
