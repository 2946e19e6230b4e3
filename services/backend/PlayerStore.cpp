/*
 * Reads and writes players and what belongs to them in the database, and builds the JSON models
 * the answers carry. Create lays down the player row, the wallets and the starting equipment
 * through the same AddItem and SetSocket that later changes can use; PlayerModel gathers
 * everything back from the tables. No function here opens a transaction, so a caller of one that
 * writes several rows needs its own if a failure halfway must leave nothing behind. Writers return
 * false on failure, and look-ups give an empty value or zero when there is no row.
 */
#include "services/backend/PlayerStore.h"

#include <ctime>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend {

namespace PlayerStore {

// The column numbers below follow the order of the SELECT list, starting at 0, and the values
// follow the member order of PlayerRow; a new column has to be added in step in all three.
std::optional<PlayerRow> Find(BackendDatabase& database, std::string_view id) {
    Statement select(database,
                     "SELECT name, master_level, match_win, match_lose, connection_id FROM players WHERE id = ?1");
    select.Bind(1, id);
    if (!select.Step()) {
        return std::nullopt;
    }
    return PlayerRow{std::string(id),      select.ColumnText(0), select.ColumnInt(1),
                     select.ColumnInt(2),  select.ColumnInt(3),  select.ColumnText(4)};
}

std::string NewPlayerId() {
    // Sixteen bytes give 32 hex digits, cut into groups of 8, 4, 4, 4 and 12. The empty result on
    // failure must be checked by the caller before it is used as an id.
    const std::optional<std::string> hex = Secrets::RandomHex(16);
    if (!hex) {
        return {};
    }
    return hex->substr(0, 8) + "-" + hex->substr(8, 4) + "-" + hex->substr(12, 4) + "-" + hex->substr(16, 4) + "-" +
           hex->substr(20, 12);
}

// Writes several rows and returns at the first failure without undoing the earlier ones, so it
// must run inside the caller's transaction, as RegisterPlayer does.
bool Create(BackendContext& context, std::string_view id, std::string_view name) {
    BackendDatabase& database = context.database;
    // The player row comes first because the wallet, inventory and preset rows that follow refer
    // to its id.
    Statement insert(database, "INSERT INTO players (id, name, created_at) VALUES (?1, ?2, ?3)");
    if (!insert.Bind(1, id).Bind(2, name).Bind(3, context.NowSeconds()).Run()) {
        return false;
    }
    for (const std::string_view currency : kCurrencies) {
        // A currency the settings do not list still gets a row, with amount 0, so a new player
        // holds one row for each known currency.
        const auto found = context.settings.startingWallet.find(std::string(currency));
        const int64_t amount = found == context.settings.startingWallet.end() ? 0 : found->second;
        Statement wallet(database, "INSERT INTO wallets (player_id, currency, amount) VALUES (?1, ?2, ?3)");
        if (!wallet.Bind(1, id).Bind(2, currency).Bind(3, amount).Run()) {
            return false;
        }
    }
    for (int socket = 0; socket < kSocketCount; ++socket) {
        const std::string& itemId = context.catalogue.defaultEquipment[socket];
        const GameCatalogue::Item* item = context.catalogue.FindItem(itemId);
        // A socket whose default names no item of the catalogue stays empty; the player is created
        // all the same.
        if (item == nullptr) {
            continue;
        }
        // A booster is used up and starts with the configured amount, while other equipment is
        // owned once.
        const bool added = item->booster
                               ? AddItem(database, id, itemId, kRewardConsumable, context.settings.startingBoosterAmount)
                               : AddItem(database, id, itemId, kRewardEquipment, 1);
        // The item goes into the inventory before it is put in the socket, so the player never
        // wears something he does not own. Preset "1" is the one EquipModel marks as equipped.
        if (!added || !SetSocket(database, id, "1", socket, itemId)) {
            return false;
        }
    }
    return true;
}

bool RememberConnection(BackendDatabase& database, const PlayerRow& player, std::string_view connectionId) {
    // Spares a write when a request repeats the known connection id. The comparison trusts the row
    // passed in, so it should have been read just before.
    if (player.connectionId == connectionId) {
        return true;
    }
    Statement update(database, "UPDATE players SET connection_id = ?2 WHERE id = ?1");
    return update.Bind(1, player.id).Bind(2, connectionId).Run();
}

std::string PlayerForSocial(BackendDatabase& database, std::string_view social, std::string_view socialId) {
    Statement select(database, "SELECT player_id FROM social_logins WHERE social = ?1 AND social_id = ?2");
    select.Bind(1, social).Bind(2, socialId);
    // Empty stands for "nobody has this login"; callers test for it before using the result as an
    // id.
    return select.Step() ? select.ColumnText(0) : std::string();
}

nlohmann::ordered_json Wallet(BackendDatabase& database, std::string_view playerId) {
    nlohmann::ordered_json wallet = nlohmann::ordered_json::object();
    // Zeros are set first so that each known currency appears, in the order of kCurrencies, even
    // when the player has no row for it.
    for (const std::string_view currency : kCurrencies) {
        wallet[std::string(currency)] = 0;
    }
    Statement select(database, "SELECT currency, amount FROM wallets WHERE player_id = ?1");
    select.Bind(1, playerId);
    while (select.Step()) {
        const std::string currency = select.ColumnText(0);
        // A stored currency that is no longer known is left out of the answer rather than added at
        // the end.
        if (IsCurrency(currency)) {
            wallet[currency] = select.ColumnInt(1);
        }
    }
    return wallet;
}

nlohmann::ordered_json Inventory(BackendDatabase& database, std::string_view playerId) {
    nlohmann::ordered_json items = nlohmann::ordered_json::object();
    Statement select(database,
                     "SELECT item_id, type, amount FROM inventory WHERE player_id = ?1 ORDER BY item_id");
    select.Bind(1, playerId);
    while (select.Step()) {
        const std::string itemId = select.ColumnText(0);
        // The braces of key and value pairs make an object, so each item is keyed by its id and
        // also carries the id inside. A player without items gives an empty object, not null.
        items[itemId] = {{"ItemId", itemId}, {"Type", select.ColumnInt(1)}, {"Amount", select.ColumnInt(2)}};
    }
    return items;
}

nlohmann::ordered_json EquipModel(BackendDatabase& database, std::string_view playerId) {
    nlohmann::ordered_json presets = nlohmann::ordered_json::object();
    {
        Statement select(database,
                         "SELECT preset, socket, item_id FROM presets WHERE player_id = ?1 ORDER BY preset, socket");
        select.Bind(1, playerId);
        while (select.Step()) {
            const std::string preset = select.ColumnText(0);
            const int64_t socket = select.ColumnInt(1);
            // The preset is created at its first row; later rows of the same preset only add
            // sockets to it. Without the test each row would wipe the sockets collected so far.
            if (!presets.contains(preset)) {
                presets[preset] = {{"IsEquipped", preset == "1"},
                                   {"EquipmentSockets", nlohmann::ordered_json::object()}};
            }
            // The number indexes kSocketNames, so one outside the range is skipped. Its preset
            // still appears in the model.
            if (socket >= 0 && socket < kSocketCount) {
                presets[preset]["EquipmentSockets"][std::string(kSocketNames[socket])] = select.ColumnText(2);
            }
        }
    }
    nlohmann::ordered_json favourites = nlohmann::ordered_json::object();
    {
        Statement select(database,
                         "SELECT list, item_id FROM favourites WHERE player_id = ?1 ORDER BY list, position");
        select.Bind(1, playerId);
        while (select.Step()) {
            // Indexing a new key creates a null value, and push_back turns null into a list. The
            // items keep their stored order because the query sorts by position.
            favourites[select.ColumnText(0)].push_back(select.ColumnText(1));
        }
    }
    nlohmann::ordered_json model;
    model["EquippedEquipment"] = {{"EquipmentPresets", std::move(presets)}};
    model["FavoriteEquipments"] = std::move(favourites);
    return model;
}

nlohmann::ordered_json PlayerModel(BackendDatabase& database, const PlayerRow& player) {
    nlohmann::ordered_json model;
    model["Id"] = player.id;
    model["Name"] = player.name;
    nlohmann::ordered_json socials = nlohmann::ordered_json::array();
    {
        Statement select(database, "SELECT social_id, social FROM social_logins WHERE player_id = ?1 ORDER BY social");
        select.Bind(1, player.id);
        while (select.Step()) {
            // `socials` has to be a list already: on an object, push_back would take a two-element
            // brace as one key and its value. Here the two pairs become one object with "Id" and
            // "Name".
            socials.push_back({{"Id", select.ColumnText(0)}, {"Name", select.ColumnText(1)}});
        }
    }
    model["SocialLogins"] = std::move(socials);
    model["MasterLevel"] = player.masterLevel;
    model["Wallet"] = Wallet(database, player.id);
    model["match_progression"] = {{"MatchWin", player.matchWin}, {"MatchLose", player.matchLose}};
    // One call yields both parts, which are moved out under the names the player model uses:
    // "EquippedEquipment" becomes "Equipments" here.
    nlohmann::ordered_json equipment = EquipModel(database, player.id);
    model["Equipments"] = std::move(equipment["EquippedEquipment"]);
    model["FavoriteEquipments"] = std::move(equipment["FavoriteEquipments"]);
    model["InventoryItems"] = Inventory(database, player.id);
    nlohmann::ordered_json tutorials = nlohmann::ordered_json::object();
    {
        Statement select(database,
                         "SELECT group_id, checkpoint FROM tutorials WHERE player_id = ?1 ORDER BY group_id, position");
        select.Bind(1, player.id);
        while (select.Step()) {
            // As with the favourites, the list of a group starts at its first row, so a group
            // without checkpoints does not appear.
            tutorials[select.ColumnText(0)].push_back(select.ColumnText(1));
        }
    }
    model["Tutorials"] = std::move(tutorials);
    return model;
}

int64_t Balance(BackendDatabase& database, std::string_view playerId, std::string_view currency) {
    Statement select(database, "SELECT amount FROM wallets WHERE player_id = ?1 AND currency = ?2");
    select.Bind(1, playerId).Bind(2, currency);
    return select.Step() ? select.ColumnInt(0) : 0;
}

bool AddCurrency(BackendDatabase& database, std::string_view playerId, std::string_view currency, int64_t delta) {
    // A missing row counts as 0. With a balance of 30, a delta of -50 gives -20 and is refused
    // before any write. The caller gets the same false as for a failed statement and cannot tell
    // the two apart.
    if (Balance(database, playerId, currency) + delta < 0) {
        return false;
    }
    // Succeeds even when it matches no row, which is why an insert follows. With 100 held and a
    // delta of 20, this makes 120 and the insert is ignored; with no row, this changes nothing and
    // the insert stores 20.
    Statement update(database, "UPDATE wallets SET amount = amount + ?3 WHERE player_id = ?1 AND currency = ?2");
    if (!update.Bind(1, playerId).Bind(2, currency).Bind(3, delta).Run()) {
        return false;
    }
    // Only a currency the player never held is missing, and then the balance check let only a gain through.
    Statement insert(database, "INSERT OR IGNORE INTO wallets (player_id, currency, amount) VALUES (?1, ?2, ?3)");
    return insert.Bind(1, playerId).Bind(2, currency).Bind(3, delta).Run();
}

int64_t OwnedAmount(BackendDatabase& database, std::string_view playerId, std::string_view itemId) {
    Statement select(database, "SELECT amount FROM inventory WHERE player_id = ?1 AND item_id = ?2");
    select.Bind(1, playerId).Bind(2, itemId);
    return select.Step() ? select.ColumnInt(0) : 0;
}

bool AddItem(BackendDatabase& database, std::string_view playerId, std::string_view itemId, int type,
             int64_t amount) {
    // Adds to what is owned: 2 held and an amount of 3 give 5. The type counts only for a new row;
    // an existing one keeps its type. The conflict clause needs player and item to be unique
    // together in the table.
    Statement upsert(database,
                     "INSERT INTO inventory (player_id, item_id, type, amount) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (player_id, item_id) DO UPDATE SET amount = amount + ?4");
    return upsert.Bind(1, playerId).Bind(2, itemId).Bind(3, type).Bind(4, amount).Run();
}

bool SetSocket(BackendDatabase& database, std::string_view playerId, std::string_view preset, int socket,
               std::string_view itemId) {
    // A socket holds one item, so a second call replaces the first. Whether the player owns the
    // item is not checked here and is up to the caller.
    Statement upsert(database,
                     "INSERT INTO presets (player_id, preset, socket, item_id) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (player_id, preset, socket) DO UPDATE SET item_id = ?4");
    return upsert.Bind(1, playerId).Bind(2, preset).Bind(3, socket).Bind(4, itemId).Run();
}

bool SetFavourites(BackendDatabase& database, std::string_view playerId, std::string_view list,
                   const std::vector<std::string>& itemIds) {
    // The new list replaces the old one, so the old rows go first; an empty `itemIds` simply
    // clears the list. A failed insert after this leaves the list cut short unless the caller's
    // transaction is rolled back.
    Statement clear(database, "DELETE FROM favourites WHERE player_id = ?1 AND list = ?2");
    if (!clear.Bind(1, playerId).Bind(2, list).Run()) {
        return false;
    }
    for (size_t i = 0; i < itemIds.size(); ++i) {
        Statement insert(database, "INSERT INTO favourites (player_id, list, position, item_id) VALUES (?1, ?2, ?3, ?4)");
        // The index is stored as the position, counted from 0, and EquipModel sorts by it to give
        // the list back in the same order.
        if (!insert.Bind(1, playerId).Bind(2, list).Bind(3, static_cast<int64_t>(i)).Bind(4, itemIds[i]).Run()) {
            return false;
        }
    }
    return true;
}

std::string IsoTime(int64_t unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    // Splits the time in UTC, which is what the fixed "Z" in the format claims; local time would
    // make it wrong. The _r form writes into `parts` instead of a buffer shared between threads.
    // For example, 86400 gives 1970-01-02T00:00:00Z.
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace PlayerStore

BackendReply Refusal(const BackendContext& context, std::string_view name, std::string_view code,
                     std::string_view text) {
    // Only the log line is cut to 200 bytes, so a long text cannot flood the log; the answer
    // carries the text in full.
    context.Log(BackendLogLevel::Info, std::string(name) + " refused with " + std::string(code) + ": " +
                                           std::string(text.substr(0, 200)));
    return Envelope::Failure(200, name, code, text, context.NowMillis());
}

}  // namespace Korvel::Services::Backend
