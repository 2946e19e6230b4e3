/*
 * Turns the game-data JSON into a structure the backend can look ids up in. Load picks the
 * document's source and hands its text to Parse, which fills a GameCatalogue in steps: limits and
 * name rules, items, default equipment, reroll costs, score table, loot boxes. Items must come
 * before the default equipment and the loot boxes, because both resolve ids through FindItem. A
 * broken requirement gives null with the reason in `error`, so a caller never receives a
 * half-filled catalogue. Optional tables that are absent leave their fields at the defaults or
 * empty.
 */
#include "services/backend/GameCatalogue.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "services/backend/BackendSettings.h"

#ifndef HUSHLING_BACKEND_DEFAULT_GAMEDATA
// A relative path, so it resolves against the working directory of the process.
#define HUSHLING_BACKEND_DEFAULT_GAMEDATA "data/hushling-gamedata.json"
#endif

namespace Korvel::Services::Backend {

namespace {

using Json = nlohmann::json;

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char can hold for bytes above 127.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// A missing key, a value of another type and a fraction such as 2.0 all give the fallback, since
// is_number_integer looks at how the number was written.
int IntOr(const Json& object, const char* key, int fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : fallback;
}

std::string TextOr(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An unknown type, including the empty text TextOr gives for a missing one, yields -1, and
// AddItems then leaves the skin out.
int SkinSocket(const std::string& type) {
    if (type == "hat") {
        return 1;
    }
    if (type == "upperbody") {
        return 2;
    }
    if (type == "lowerbody") {
        return 3;
    }
    return -1;
}

// `fixedSocket` applies to a whole table, except that skins and boosters take their socket from
// each record. A missing table or a record that is not an object is skipped without an error.
void AddItems(GameCatalogue& catalogue, const Json& document, const char* table, int fixedSocket) {
    const auto found = document.find(table);
    if (found == document.end() || !found->is_object()) {
        return;
    }
    for (const auto& [id, record] : found->items()) {
        if (!record.is_object()) {
            continue;
        }
        GameCatalogue::Item item;
        item.id = id;
        item.rarity = TextOr(record, "rarity");
        // Only a literal false switches an item off; a missing key, null or 0 leaves it active.
        item.active = !record.contains("active") || record["active"] != false;
        item.socket = fixedSocket;
        if (std::string_view(table) == "skin_data") {
            item.socket = SkinSocket(TextOr(record, "type"));
        } else if (std::string_view(table) == "booster_data") {
            item.booster = true;
            // Any role but "seeker", a missing one included, counts as a hider booster in socket
            // 4.
            item.socket = TextOr(record, "role") == "seeker" ? 5 : 4;
        }
        if (item.socket >= 0) {
            // emplace keeps the entry already there, so when two tables share an id, the table
            // Parse adds first wins.
            catalogue.items.emplace(id, std::move(item));
        }
    }
}

}  // namespace

bool IsCurrency(std::string_view id) {
    return std::find(kCurrencies.begin(), kCurrencies.end(), id) != kCurrencies.end();
}

// The map compares with std::less<>, so the view is looked up without building a string. The
// pointer refers into the map and is valid only as long as the catalogue is.
const GameCatalogue::Item* GameCatalogue::FindItem(std::string_view id) const {
    const auto found = items.find(id);
    return found == items.end() ? nullptr : &found->second;
}

const GameCatalogue::LootBox* GameCatalogue::FindLootBox(std::string_view id) const {
    const auto found = lootBoxes.find(id);
    return found == lootBoxes.end() ? nullptr : &found->second;
}

bool GameCatalogue::AcceptsName(std::string_view name) const {
    // The lower limit is at least 1, so an empty name is refused even when the document sets the
    // minimum to 0. Lengths are in bytes, which equal characters for the ASCII names accepted
    // below.
    if (name.size() < static_cast<size_t>(std::max(minNameLength, 1)) ||
        name.size() > static_cast<size_t>(maxNameLength)) {
        return false;
    }
    // The c < 128 test keeps out bytes that std::isalnum might call letters under a different
    // locale.
    if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0 && c < 128; })) {
        return false;
    }
    const std::string lower = Lower(name);
    // The white list is tried first and against the whole name. With the bad word "bad" and
    // "badger" on the white list, "Badger" passes but "Badger1" is refused.
    if (std::find(whiteList.begin(), whiteList.end(), lower) != whiteList.end()) {
        return true;
    }
    return std::none_of(badWords.begin(), badWords.end(), [&](const std::string& word) {
        // An empty word is skipped because find("") matches at position 0 and would refuse every
        // name.
        return !word.empty() && lower.find(word) != std::string::npos;
    });
}

std::unique_ptr<GameCatalogue> GameCatalogue::Parse(std::string_view documentText, std::string& error) {
    // With exceptions off, a syntax error yields a discarded value, which is no object, so bad
    // syntax and a wrong top-level type share one check.
    const Json document = Json::parse(documentText, nullptr, false);
    if (!document.is_object()) {
        error = "the game-data document is not a JSON object";
        return nullptr;
    }
    const auto info = document.find("game_info");
    if (info == document.end() || !info->is_object()) {
        error = "the game-data document has no game_info";
        return nullptr;
    }
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->minNameLength = IntOr(*info, "min_player_name", 3);
    catalogue->maxNameLength = IntOr(*info, "max_player_name", 16);
    catalogue->maxFavourites = IntOr(*info, "max_favorite_equipment_count", 4);
    catalogue->minPlayersPerRoom = std::max(1, IntOr(*info, "min_player_per_room", 2));
    // Raised to the minimum when the document gives less: a minimum of 4 with a maximum of 2
    // becomes 4 and 4.
    catalogue->maxPlayersPerRoom = std::max(catalogue->minPlayersPerRoom, IntOr(*info, "max_player_per_room", 8));
    catalogue->matchmakingWaitSeconds = IntOr(*info, "default_matchmaking_wait_time", 10);
    catalogue->matchmakingRange = IntOr(*info, "matchmaking_range", 100);
    catalogue->roomListMax = std::max(1, IntOr(*info, "room_list_how_many", 20));
    catalogue->lastStarterTutorialId = TextOr(*info, "last_starter_tutorial_id");
    catalogue->defaultCharacter = TextOr(*info, "default_character");
    // Words are stored in lower case because AcceptsName compares them with a lower-cased name.
    for (const char* table : {"bad_words", "white_list"}) {
        const auto words = document.find(table);
        if (words != document.end() && words->is_array()) {
            for (const Json& word : *words) {
                if (word.is_string()) {
                    (std::string_view(table) == "bad_words" ? catalogue->badWords : catalogue->whiteList)
                        .push_back(Lower(word.get<std::string>()));
                }
            }
        }
    }
    // The -1 for skins is a placeholder that SkinSocket replaces for each record.
    AddItems(*catalogue, document, "weapon_data", 0);
    AddItems(*catalogue, document, "skin_data", -1);
    AddItems(*catalogue, document, "booster_data", 4);
    AddItems(*catalogue, document, "catching_effect_data", 6);

    const auto defaults = info->find("default_equipment");
    if (defaults != info->end() && defaults->is_array()) {
        for (const Json& id : *defaults) {
            // An entry that is not text takes the same error path as an unknown id.
            const Item* item = id.is_string() ? catalogue->FindItem(id.get<std::string>()) : nullptr;
            if (item == nullptr) {
                error = "default equipment " + id.dump() + " is no item of the game data";
                return nullptr;
            }
            // FindItem returns only items with a socket from 0 to 6, so the index fits the array.
            // If two defaults share a socket, the later one stays.
            catalogue->defaultEquipment[item->socket] = item->id;
        }
    }
    const auto rerolls = document.find("reroll_cost");
    if (rerolls != document.end() && rerolls->is_object()) {
        for (const auto& [key, record] : rerolls->items()) {
            // A record that is not an object gets number 0 and so fails the check below, before
            // `record` is read again for its cost.
            const int number = record.is_object() ? IntOr(record, "roll_number", 0) : 0;
            const std::string currency = record.is_object() ? TextOr(record, "purchase_currency") : "";
            if (number <= 0 || !IsCurrency(currency)) {
                error = "reroll cost " + key + " has no roll number or an unknown currency";
                return nullptr;
            }
            catalogue->rerollCosts[number] = {currency, IntOr(record, "cost", 0)};
        }
    }
    const auto scores = document.find("score_config");
    if (scores != document.end() && scores->is_object()) {
        // Every value a 32-bit integer, as the game reads them; a table missing one is no table.
        const auto value = [&](const char* key) -> std::optional<int64_t> {
            const auto found = scores->find(key);
            if (found == scores->end() || !found->is_number_integer()) {
                return std::nullopt;
            }
            // An unsigned value above the range is replaced by INT64_MAX so that the next check
            // rejects it. Converted directly, 18446744073709551615 would turn into -1 and pass.
            const int64_t number = found->is_number_unsigned() && found->get<uint64_t>() > INT32_MAX
                                       ? INT64_MAX
                                       : found->get<int64_t>();
            return number >= INT32_MIN && number <= INT32_MAX ? std::optional<int64_t>(number) : std::nullopt;
        };
        // The order must match the members of ScoreConfig, which is filled by position below.
        const std::optional<int64_t> values[] = {value("seeker_win_point"),   value("seeker_lose_point"),
                                                 value("hider_win_point"),    value("hider_lose_point"),
                                                 value("special_for_comeback_point"), value("plus_score_value"),
                                                 value("divide_score_value")};
        if (std::all_of(std::begin(values), std::end(values), [](const auto& v) { return v.has_value(); })) {
            catalogue->scoreConfig = ScoreConfig{*values[0], *values[1], *values[2], *values[3],
                                                 *values[4], *values[5], *values[6]};
        }
    }
    const auto campaigns = document.find("loot_box_campaign");
    const auto boxes = document.find("loot_box");
    if (boxes != document.end() && boxes->is_object()) {
        for (const auto& [id, record] : boxes->items()) {
            LootBox box;
            box.id = id;
            box.price = {TextOr(record, "currency"), IntOr(record, "price", 0)};
            box.draws = std::max(1, IntOr(record, "amount", 1));
            box.guarantee = IntOr(record, "guarantee", 0);
            // A missing currency reads as empty text and fails here, whereas a missing price reads
            // as 0 and is accepted.
            if (!IsCurrency(box.price.currency) || box.price.amount < 0) {
                error = "loot box " + id + " has an unknown currency or a negative price";
                return nullptr;
            }
            const std::string campaign = TextOr(record, "campaign_id");
            if (campaigns != document.end() && campaigns->contains(campaign) &&
                (*campaigns)[campaign].contains("rewards") && (*campaigns)[campaign]["rewards"].is_array()) {
                for (const Json& reward : (*campaigns)[campaign]["rewards"]) {
                    // Rewards that name no known item are dropped silently, so a box can end up
                    // with fewer rewards than its campaign lists, or none.
                    if (reward.is_string() && catalogue->FindItem(reward.get<std::string>()) != nullptr) {
                        box.rewards.push_back(reward.get<std::string>());
                    }
                }
            }
            if (record.contains("gacha") && record["gacha"].is_array()) {
                for (const Json& tier : record["gacha"]) {
                    if (tier.is_object()) {
                        // min_rate is the inclusive start and rate the exclusive end: 0 and 60
                        // cover the draws 0 to 59.
                        box.tiers.push_back({IntOr(tier, "min_rate", 0), IntOr(tier, "rate", 0), TextOr(tier, "type")});
                    }
                }
            }
            catalogue->lootBoxes.emplace(id, std::move(box));
        }
    }
    return catalogue;
}

// Text given in the settings wins over any file. Otherwise the path comes from the settings, then
// from the HUSHLING_DATA folder, then from the built-in default.
std::unique_ptr<GameCatalogue> GameCatalogue::Load(const BackendSettings& settings, std::string& error) {
    if (!settings.gameDataText.empty()) {
        return Parse(settings.gameDataText, error);
    }
    std::string path = settings.gameDataPath;
    if (path.empty()) {
        const char* folder = std::getenv("HUSHLING_DATA");
        path = folder != nullptr && *folder != '\0' ? std::string(folder) + "/hushling-gamedata.json"
                                                     : std::string(HUSHLING_BACKEND_DEFAULT_GAMEDATA);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the game-data document " + path;
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto catalogue = Parse(text.str(), error);
    if (catalogue == nullptr) {
        // The path is put in front so that a parse error names the file it came from.
        error = path + ": " + error;
    }
    return catalogue;
}

}  // namespace Korvel::Services::Backend
