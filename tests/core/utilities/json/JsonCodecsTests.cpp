/*
 * Passes one record through the game-data and backend JSON codecs and checks where they agree and
 * where they differ. A record names its fields once, in its Members template, and that list serves
 * both reading and writing. A failed read returns false with an error text that gives the path to
 * the offending value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "JsonTestRecords.h"
#include "game/core/utilities/json/JsonCodec.h"

using namespace JsonTest;
namespace Json = Korvel::Hushling::Json;

namespace {

struct Reward {
    std::string item_id;
    // Stays 1 when the member is absent, so {"item_id":"hat"} reads as {"hat", 1}.
    int32_t amount = 1;
    template <class V>
    void Members(V& v) {
        v("item_id", item_id);
        v("amount", amount);
    }
    // Lets the tests compare whole reward vectors.
    friend bool operator==(const Reward&, const Reward&) = default;
};

// One record read by all three codecs.
struct Profile {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Test.Profile";
    std::string user_name = "guest";
    int32_t level = 1;
    Team team = Team::None;
    const ItemRarity* rarity = nullptr;
    std::vector<Reward> rewards;
    std::map<std::string, int32_t> stats;
    // Written as null when empty, and a null in the text is accepted when reading.
    std::optional<float> bonus;
    template <class V>
    void Members(V& v) {
        v("user_name", user_name);
        v("level", level);
        v("team", team);
        v("rarity", rarity);
        v("rewards", rewards);
        v("stats", stats);
        v("bonus", bonus);
    }
};

TEST(JsonCodecs, PlainDialectsKeepDefaultsIgnoreUnknownsAndDifferOnlyInNameCase) {
    // Carries a nested unknown member and a null bonus, neither of which may fail the read. It
    // leaves out level, so that the default can be checked.
    const std::string exact =
        R"({"user_name":"ann","team":2,"rarity":"rare","rewards":[{"item_id":"hat"}],"stats":{"wins":3},)"
        R"("unknown":{"deep":[1,2]},"bonus":null})";
    // Names in other cases are unknown members to the game-data codec, which is no error: the read
    // succeeds and changes nothing.
    const std::string shouted = R"({"USER_NAME":"ann","Team":2,"Rarity":"rare","Rewards":[{"ITEM_ID":"hat"}]})";
    struct Case {
        const char* name;
        std::string text;
        bool gameData;  // read with the game-data codec, else the backend codec
        std::string userName;
        Team team;
    };
    const Case cases[] = {
        {"game data, exact names", exact, true, "ann", Team::Seeker},
        {"backend, exact names", exact, false, "ann", Team::Seeker},
        {"game data ignores other cases", shouted, true, "guest", Team::None},
        {"backend matches any case", shouted, false, "ann", Team::Seeker},
    };
    for (const auto& c : cases) {
        Profile profile;
        std::string error;
        bool read = c.gameData ? Json::GameDataJson::TryRead(std::string_view(c.text), profile, error)
                               : Json::BackendJson::TryRead(std::string_view(c.text), profile, error);
        ASSERT_TRUE(read) << c.name << ": " << error;
        EXPECT_EQ(profile.user_name, c.userName) << c.name;
        EXPECT_EQ(profile.team, c.team) << c.name;
        EXPECT_EQ(profile.level, 1) << c.name << ": absent keeps the default";
        // The row that matched no names has only defaults, so rarity and rewards are checked just
        // where the names were recognized.
        if (c.userName == "ann") {
            EXPECT_EQ(profile.rarity, &ItemRarity::Rare) << c.name;
            EXPECT_EQ(profile.rewards, (std::vector<Reward>{{"hat", 1}})) << c.name;
        }
    }
}

TEST(JsonCodecs, AMemberOfTheWrongTypeFailsTheRecordAndLeavesTheTargetAlone) {
    Profile profile;
    profile.user_name = "kept";
    std::string error;
    EXPECT_FALSE(
        Json::GameDataJson::TryRead(std::string_view(R"({"level":1,"rewards":[{"amount":"x"}]})"), profile, error));
    // The path runs from the root "$" through the array index to the member, so a fault deep in a
    // list can be located.
    EXPECT_EQ(error, "$.rewards[0].amount: expected an integer, found a string");
    EXPECT_EQ(profile.user_name, "kept");
    // This call takes an already parsed document. The input says "Level", but the error uses the
    // record's own spelling, "level".
    EXPECT_FALSE(Json::BackendJson::TryRead(nlohmann::json::parse(R"({"Level":true})"), profile, error));
    EXPECT_EQ(error, "$.level: expected an integer, found a boolean");
}

TEST(JsonCodecs, TheSameRecordWritesInEachDialect) {
    Profile profile;
    profile.rewards = {{"hat", 2}};
    profile.stats["wins"] = 3;
    std::string plain, typed, error;
    ASSERT_TRUE(Json::GameDataJson::TryWrite(profile, plain, error));
    // Members appear in the order in which Members lists them. The team is written as its number,
    // and the unset rarity and bonus are written as null and not left out.
    EXPECT_EQ(plain, R"({"user_name":"guest","level":1,"team":0,"rarity":null,"rewards":[{"item_id":"hat",)"
                     R"("amount":2}],"stats":{"wins":3},"bonus":null})");
    ASSERT_TRUE(Json::BackendJson::TryWrite(profile, typed, error));
    // The codecs differ in how they match names when reading; the text they write for this record
    // is the same.
    EXPECT_EQ(typed, plain);
    // Typed documents need every record to name its type; Reward does not, so it cannot be written there. A
    // record with only typed parts writes "$type" first and reads back.
    Profile back;
    // Asserted with the error text, because the comparisons below mean nothing if the read failed.
    ASSERT_TRUE(Json::GameDataJson::TryRead(std::string_view(plain), back, error)) << error;
    EXPECT_EQ(back.rewards, profile.rewards);
    EXPECT_EQ(back.stats, profile.stats);
}

}  // namespace
