/*
 * Feeds hand-written JSON bodies to the backend's answer readers and checks the models that come
 * out, with no server involved. Player bodies go through ReadPlayer, which builds a request, runs
 * its TryCreateResponse on a 200 answer and returns the verdict together with the model. The match
 * test makes the same call directly, the loot box and reroll test reads bare models with
 * BackendJson::TryRead, and the last test goes the other way, from a score model to text. Two
 * verdicts must be kept apart: success says that the body could be read, while IsSuccess inside
 * the model says what the backend decided.
 */
#include <gtest/gtest.h>

#include "game/backend/network/models/MatchModels.h"
#include "game/backend/network/models/PlayerModel.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "tests/backend_data/BackendDataTestSupport.h"

namespace {

using namespace Korvel::Hushling::NetworkBackend;
using Korvel::Hushling::Currency::CurrencyId;
using Korvel::Hushling::Json::BackendJson;

// Reads `body` as the answer of a player request: (success, answer or nullptr).
struct PlayerAnswer {
    bool success = false;
    // Owns the model. What Typed returns points into it, so a PlayerAnswer has to outlive those
    // pointers.
    std::unique_ptr<Korvel::Generic::NetworkBackend::BaseResponseModel> answer;
    // Gives nullptr when there is no model or when it is of another type, so check success before
    // dereferencing the result.
    const GetPlayerByIdBackendRequest::Answer* Typed() const {
        return dynamic_cast<const GetPlayerByIdBackendRequest::Answer*>(answer.get());
    }
};
PlayerAnswer ReadPlayer(const std::string& body) {
    // The request is never sent; it is built just for its TryCreateResponse.
    auto request = std::make_shared<GetPlayerByIdBackendRequest>("p1", [](bool, const auto*) {});
    PlayerAnswer result;
    result.success = request->TryCreateResponse(BackendDataTest::Answer(body), result.answer);
    return result;
}

TEST(BackendModels, PlayerAnswerKeysAnyCaseAndAbsentCollections) {
    BackendDataTest::World world;
    // The keys differ in case from the model's members on purpose: "NAME" must still fill Name and
    // "masterlevel" MasterLevel. The wallet is present but empty because an answer with player
    // data and no wallet is unreadable.
    auto read = ReadPlayer(R"({"isSuccess": true, "errorcode": "3000404",
        "data": {"id": "p1", "NAME": "Ann", "masterlevel": 4, "wallet": {}, "Match_Progression": {"MatchWin": 2}}})");
    ASSERT_TRUE(read.success);
    const auto* answer = read.Typed();
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->IsSuccess);
    EXPECT_EQ(answer->ErrorCode, "3000404");
    ASSERT_TRUE(answer->Data);
    const PlayerModel& player = *answer->Data;
    EXPECT_EQ(player.Id, "p1");
    EXPECT_EQ(player.Name, "Ann");
    EXPECT_EQ(player.MasterLevel, 4);
    ASSERT_TRUE(player.MatchProgression);
    EXPECT_EQ(player.MatchProgression->MatchWin, 2);
    // A collection missing from the body normally becomes an empty one. Tutorials is the
    // exception: it stays without a value, so callers can tell "absent" from "empty".
    EXPECT_TRUE(player.Equipments.EquipmentPresets.empty());
    EXPECT_TRUE(player.FavoriteEquipments.empty());
    EXPECT_TRUE(player.InventoryItems.empty());
    EXPECT_FALSE(player.Tutorials.has_value()) << "no \"Tutorials\": a null map";
    ASSERT_NE(player.Wallets, nullptr);
    EXPECT_TRUE(player.Wallets->empty());
}

TEST(BackendModels, WalletConversion) {
    BackendDataTest::World world;
    struct Case {
        const char* wallet;
        bool readable;
        int gold;
        int gem;
    };
    // One unknown currency spoils the whole answer: with {"Gold": 1, "Diamonds": 5} the readable
    // Gold is not kept either. The last two rows are valid JSON of the wrong kind, null and a
    // string, where an object is needed.
    const Case cases[] = {
        {R"({"Gold": 120, "Gem": 3})", true, 120, 3},
        {R"({"Gold": 1, "Diamonds": 5})", false, 0, 0},
        {R"(null)", false, 0, 0},
        {R"("Gold")", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wallet);
        auto read = ReadPlayer(std::string(R"({"IsSuccess": true, "Data": {"Id": "p1", "Wallet": )") + c.wallet + "}}");
        EXPECT_EQ(read.success, c.readable);
        // An unreadable wallet leaves no model at all, so the row must end here; the lines below
        // would dereference a null Typed().
        if (!c.readable) {
            EXPECT_EQ(read.answer, nullptr);
            continue;
        }
        const auto& wallets = *read.Typed()->Data->Wallets;
        // Wallets are keyed by the address of the CurrencyId object, so a lookup needs that very
        // object and not an equal name.
        EXPECT_EQ(wallets.at(&CurrencyId::Gold), c.gold);
        EXPECT_EQ(wallets.at(&CurrencyId::Gem), c.gem);
    }
    EXPECT_FALSE(ReadPlayer(R"({"IsSuccess": true, "Data": {"Id": "p1"}})").success) << "\"Wallet\" is required";
}

TEST(BackendModels, EnumerationsByNumberOrNameAndEnumerationKeys) {
    BackendDataTest::World world;
    // Enumerations are written here in several forms: Type as the name "Equipment" and as the
    // number 1 (Gold), socket keys as "Weapon", as "1" (Hat) and in lower case as
    // "catchingeffect". The "1" under EquipmentPresets is different: it is a plain string key.
    auto read = ReadPlayer(R"({"IsSuccess": true, "Data": {"Wallet": {},
        "Equipments": {"EquipmentPresets": {"1": {"IsEquipped": true,
            "EquipmentSockets": {"Weapon": "w1", "1": "h1", "catchingeffect": "c1"}}}},
        "InventoryItems": {"w1": {"ItemId": "w1", "Type": "Equipment", "Amount": 1},
                           "g": {"ItemId": "g", "Type": 1, "Amount": 5}},
        "Tutorials": {"starter": ["a", "b"]}}})");
    ASSERT_TRUE(read.success);
    const auto& player = *read.Typed()->Data;
    const auto* preset = player.Equipments.EquipmentPresets.Find("1");
    ASSERT_NE(preset, nullptr);
    // Find returns a pointer, null when the key is missing.
    EXPECT_EQ(*preset->EquipmentSockets.Find(EquipmentSocketTypeEnum::Weapon), "w1");
    EXPECT_EQ(*preset->EquipmentSockets.Find(EquipmentSocketTypeEnum::Hat), "h1");
    EXPECT_EQ(*preset->EquipmentSockets.Find(EquipmentSocketTypeEnum::CatchingEffect), "c1");
    EXPECT_EQ(player.InventoryItems.Find("w1")->Type, RewardTypeEnum::Equipment);
    EXPECT_EQ(player.InventoryItems.Find("g")->Type, RewardTypeEnum::Gold);
    ASSERT_TRUE(player.Tutorials);
    EXPECT_EQ(*player.Tutorials->Find("starter"), (std::vector<std::string>{"a", "b"}));
}

TEST(BackendModels, UnreadableAnswersReportFailureWithoutAModel) {
    BackendDataTest::World world;
    // Each body breaks at a different depth: no JSON, a string for the envelope, a string for
    // Data, an unknown reward type, an unknown socket key, and a string for a boolean. "Hat" is a
    // good socket name but no RewardTypeEnum name, so it must fail as an item's Type.
    const char* bodies[] = {
        "not json",
        R"("a string")",
        R"({"IsSuccess": true, "Data": "a string for an object"})",
        R"({"IsSuccess": true, "Data": {"Wallet": {}, "InventoryItems": {"x": {"Type": "Hat"}}}})",
        R"({"IsSuccess": true, "Data": {"Wallet": {},
            "Equipments": {"EquipmentPresets": {"1": {"EquipmentSockets": {"Shoe": "s"}}}}}})",
        R"({"IsSuccess": "yes"})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        auto read = ReadPlayer(body);
        EXPECT_FALSE(read.success);
        // A failure deep inside the body must not hand out the part that was read before it.
        EXPECT_EQ(read.answer, nullptr);
    }
}

TEST(BackendModels, RefusedEnvelopeIsReadable) {
    BackendDataTest::World world;
    auto read = ReadPlayer(R"({"IsSuccess": false, "Error": "no player", "ErrorCode": "3000404"})");
    // Reading succeeds although the backend refused. The wallet requirement does not apply here,
    // because there is no Data to hold one.
    ASSERT_TRUE(read.success);
    EXPECT_FALSE(read.Typed()->IsSuccess);
    EXPECT_FALSE(read.Typed()->Data.has_value());
}

TEST(BackendModels, RoomAndMatchAnswersWithDatesAndLargeServerTime) {
    BackendDataTest::World world;
    auto request = std::make_shared<StartMatchBackendRequest>("p1", "ABC123", "rd", [](bool, const auto*) {});
    std::unique_ptr<Korvel::Generic::NetworkBackend::BaseResponseModel> answer;
    ASSERT_TRUE(request->TryCreateResponse(BackendDataTest::Answer(R"({"IsSuccess": true,
        "server_time": 1735300000123,
        "Data": {"Id": "m1", "CreatedDate": "2026-12-27T19:00:00.5Z",
                 "Room": {"Id": "ABC123", "IsMatchStarted": true,
                          "Participants": {"p1": {"PlayerId": "p1", "MasterLevel": 3}}}}})"),
                                           answer));
    const auto* typed = dynamic_cast<const StartMatchBackendRequest::Answer*>(answer.get());
    ASSERT_NE(typed, nullptr);
    // The value is far above 2147483647, the 32-bit maximum, so ServerTime has to stay a 64-bit
    // field.
    EXPECT_EQ(typed->ServerTime, 1735300000123LL);
    // The order matters: Data is tested before its members are touched.
    ASSERT_TRUE(typed->Data && typed->Data->CreatedDate && typed->Data->Room);
    // The first 19 characters end with the seconds, so the check does not depend on how the half
    // second and the zone are printed.
    EXPECT_EQ(typed->Data->CreatedDate->ToIso8601().substr(0, 19), "2026-12-27T19:00:00");
    EXPECT_TRUE(typed->Data->Room->IsMatchStarted);
    EXPECT_EQ(typed->Data->Room->Participants->Find("p1")->MasterLevel, 3);
}

TEST(BackendModels, LootBoxAndRerollAnswersNeedAWallet) {
    BackendDataTest::World world;
    LootBoxResultModel loot;
    std::string error;
    EXPECT_TRUE(BackendJson::TryRead(std::string_view(R"({"Wallet": {"Gem": 7}})"), loot, error)) << error;
    EXPECT_EQ(loot.Wallets->at(&CurrencyId::Gem), 7);
    EXPECT_FALSE(loot.InventoryItems.has_value());
    RerollResultModel reroll;
    // IsRerollSuccess alone is not enough; the missing wallet makes the read fail.
    EXPECT_FALSE(BackendJson::TryRead(std::string_view(R"({"IsRerollSuccess": true})"), reroll, error));
    // An explicit null is accepted for an optional number and leaves it without a value.
    EXPECT_TRUE(BackendJson::TryRead(std::string_view(R"({"Wallet": {}, "NextRerollNumber": null})"), reroll, error));
    EXPECT_FALSE(reroll.NextRerollNumber.has_value());
}

TEST(BackendModels, ScoreForValidationIsPlainJson) {
    BackendDataTest::World world;
    ScoreForValidation score;
    score.SenderId = "p1";
    score.MatchId = "m1";
    score.Score = 40;
    score.Result = ScoreForValidation::MatchResulEnum::Lose;
    score.SeekerNode.PlayerId = "s";
    score.HiderNodeList.push_back({"h", "Hider", 10, true, 5});
    const std::string text = score.Serialize();
    // The text must carry no type annotations.
    EXPECT_EQ(text.find("$type"), std::string::npos) << text;
    // An ordered_json keeps the keys as they stand in the text. The plain nlohmann::json sorts
    // them, which would make the order check below meaningless.
    auto json = nlohmann::ordered_json::parse(text);
    // Enumerations are written as numbers, so Lose goes out as 1.
    EXPECT_EQ(json["Result"], 1);
    EXPECT_EQ(json["equippedBoosterId"], "");
    EXPECT_EQ(json["HiderNodeList"][0]["Gold"], 5);
    std::vector<std::string> keys;
    for (auto& [key, value] : json.items())
        keys.push_back(key);
    // Fields that were never set, such as BestScoreId, are written too. Adding, renaming or moving
    // a member of ScoreForValidation changes this list.
    EXPECT_EQ(keys, (std::vector<std::string>{"SenderId", "MatchId", "Score", "Result", "equippedBoosterId",
                                              "BestScoreId", "SeekerNode", "HiderNodeList"}));
}

}  // namespace
