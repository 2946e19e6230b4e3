#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Services::Backend {

struct BackendSettings;

// Equipment sockets by number, as the game sends them: Weapon 0, Hat 1, UpperBody 2, LowerBody 3, HiderBooster 4,
// SeekerBooster 5, CatchingEffect 6.
inline constexpr int kSocketCount = 7;
inline constexpr std::array<std::string_view, kSocketCount> kSocketNames = {
    "Weapon", "Hat", "UpperBody", "LowerBody", "HiderBooster", "SeekerBooster", "CatchingEffect"};
// The wallet's currencies, in the order answers list them. No other key ever goes out: the game refuses a
// whole answer that carries one.
inline constexpr std::array<std::string_view, 5> kCurrencies = {"Gold", "Gem", "CharacterTicket", "WeaponTicket",
                                                                 "Guarantee"};
bool IsCurrency(std::string_view id);

// Inventory item types the game reads: equipment and consumables (boosters).
inline constexpr int kRewardEquipment = 7;
inline constexpr int kRewardConsumable = 8;

// What the backend reads from the game-data document: read once at start, then only looked up.
struct GameCatalogue {
    struct Item {
        std::string id;
        int socket = 0;
        std::string rarity;  // "basic", "rare", "epic", "legendary"; empty for boosters
        bool booster = false;
        bool active = true;
    };
    struct Cost {
        std::string currency;
        int64_t amount = 0;
    };
    struct GachaTier {
        int64_t from = 0;  // a draw in [from, to) of 0..99 falls in this tier
        int64_t to = 0;
        std::string type;  // a rarity, or "rare_booster" / "common_booster"
    };
    struct LootBox {
        std::string id;
        Cost price;
        int64_t draws = 1;
        int64_t guarantee = 0;  // Guarantee currency given for a drawn item the player already owns
        std::vector<std::string> rewards;
        std::vector<GachaTier> tiers;
    };

    // The score table of a match's result ("score_config"): the points by role and outcome, and the gold rule.
    struct ScoreConfig {
        int64_t seekerWinPoint = 0;
        int64_t seekerLosePoint = 0;
        int64_t hiderWinPoint = 0;
        int64_t hiderLosePoint = 0;  // also a ghost's points
        int64_t comebackPoint = 0;   // added for a player who came back from ghost to the hiders
        int64_t plusScoreValue = 0;
        int64_t divideScoreValue = 0;

        // plus + score / divide, the division truncated toward zero; a divisor of 0 adds nothing.
        int64_t Gold(int64_t score) const {
            return plusScoreValue + (divideScoreValue == 0 ? 0 : score / divideScoreValue);
        }
    };

    int minNameLength = 3;
    int maxNameLength = 16;
    std::vector<std::string> badWords;   // lower case
    std::vector<std::string> whiteList;  // lower case
    int maxFavourites = 4;
    int minPlayersPerRoom = 2;
    int maxPlayersPerRoom = 8;
    int matchmakingWaitSeconds = 10;
    int matchmakingRange = 100;
    int roomListMax = 20;
    std::string lastStarterTutorialId;
    std::string defaultCharacter;
    std::array<std::string, kSocketCount> defaultEquipment;
    std::map<std::string, Item, std::less<>> items;
    std::map<int64_t, Cost> rerollCosts;  // by roll number, from 1
    std::optional<ScoreConfig> scoreConfig;  // none when the document has no complete score table
    std::map<std::string, LootBox, std::less<>> lootBoxes;

    const Item* FindItem(std::string_view id) const;
    const LootBox* FindLootBox(std::string_view id) const;
    // The name rule the game applies itself: length within the limits, letters and digits only, and no bad word
    // in it unless the whole name (lower case) is on the white list.
    bool AcceptsName(std::string_view name) const;

    // Reads the document; null with the reason in `error` when it is not JSON or misses a table the backend needs.
    static std::unique_ptr<GameCatalogue> Parse(std::string_view documentText, std::string& error);
    // The document the settings name (BackendSettings::gameDataText / gameDataPath), parsed.
    static std::unique_ptr<GameCatalogue> Load(const BackendSettings& settings, std::string& error);
};

}  // namespace Korvel::Services::Backend
