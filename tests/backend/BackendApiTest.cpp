// The game's backend API through the in-process backend: each endpoint's accepted answers and its refusals, which
// must leave the store unchanged.
#include <gtest/gtest.h>

#include <regex>

#include "services/backend/RoomStore.h"
#include "tests/backend/ApiTestSupport.h"

namespace Korvel::Services::Backend::Testing {
namespace {

using Json = nlohmann::ordered_json;

// An honest report of `sender` for a match whose first seeker is `seeker`: by the repository's score table, time
// ran out with the hiders free (seeker 30 points and 13 gold, each hider 120 and 22), or every hider was caught
// (seeker 100 and 20, each ghost 40 and 14).
std::string ScoreRecord(const std::string& sender, const std::string& match, const std::vector<std::string>& hiders,
                        const std::string& seeker, bool seekersWon = false) {
    // Gold follows from the score in whole-number division: 30 gives 13, 120 gives 22, 100 gives
    // 20 and 40 gives 14.
    const auto node = [](const std::string& id, int score, bool win) {
        return nlohmann::json{{"PlayerId", id}, {"PlayerName", "N"}, {"Score", score}, {"IsPlayerWin", win},
                              {"Gold", 10 + score / 10}};
    };
    const int seekerScore = seekersWon ? 100 : 30;
    const int hiderScore = seekersWon ? 40 : 120;
    const bool senderSeeks = sender == seeker;
    // Both flags equal means a win: a seeker when the seekers won, or a hider when they did not.
    // The comparison works on placeholders such as "{p1}" too, as long as sender and seeker are
    // written alike.
    const bool senderWins = senderSeeks == seekersWon;
    // Result is 0 for a win and 1 for a loss, from the sender's side. The best score goes to the
    // seeker at 100 against 40, or when there are no hiders; at 30 against 120 it goes to the
    // first hider.
    nlohmann::json record = {{"SenderId", sender},
                             {"MatchId", match},
                             {"Score", senderSeeks ? seekerScore : hiderScore},
                             {"Result", senderWins ? 0 : 1},
                             {"equippedBoosterId", ""},
                             {"BestScoreId", seekerScore > hiderScore || hiders.empty() ? seeker : hiders.front()}};
    record["SeekerNode"] = node(seeker, seekerScore, seekersWon);
    // Set explicitly so that a record without hiders carries an empty array and not a missing
    // field.
    record["HiderNodeList"] = nlohmann::json::array();
    for (const std::string& hider : hiders) {
        record["HiderNodeList"].push_back(node(hider, hiderScore, !seekersWon));
    }
    return record.dump();
}

// Two players in a password room whose match has started and settled on both reports, p1 the host and the
// seeker; p3 a stranger to both; p2's login "s2" bound.
class BackendWorld : public ::testing::Test {
protected:
    // The order is fixed by the rules under test: players before the room, the join before the
    // match, both reports before the match settles. A failed ASSERT here keeps the test body from
    // running on a half-built world.
    void SetUp() override {
        p1 = api.RegisterGuest("player-one");
        p2 = api.RegisterGuest("player-two");
        p3 = api.RegisterGuest("player-three");
        // RegisterGuest answers an empty id on failure, and such an id would make later calls fail
        // for a misleading reason.
        ASSERT_FALSE(p1.empty() || p2.empty() || p3.empty());
        const ApiAnswer room = api.Post("/api/Room/create", {{"PlayerId", p1},
                                                             {"Password", "pw"},
                                                             {"MapId", "stage1"},
                                                             {"CharacterId", "character_default"}});
        ASSERT_TRUE(room.Succeeded()) << room.body.dump();
        roomId = room.Data()["Id"].get<std::string>();
        // The join comes before the start, so that p2 is a participant whose report the match will
        // wait for.
        ASSERT_TRUE(api.Post("/api/Room/join", {{"PlayerId", p2}, {"Id", roomId}, {"Password", "pw"}}).Succeeded());
        const ApiAnswer match =
            api.Post("/api/Match/start", {{"PlayerId", p1}, {"RoomId", roomId}, {"RavoduzazId", "teamfight-1"}});
        ASSERT_TRUE(match.Succeeded()) << match.body.dump();
        matchId = match.Data()["Id"].get<std::string>();
        // The host's report waits for the other player's, which settles the match.
        const ApiAnswer first = api.Post("/api/Match/end", {{"PlayerId", p1}, {"Data", ScoreRecord(p1, matchId, {p2}, p1)}});
        // A held answer is neither a success nor a refusal yet, so the test checks that it waits
        // before the second report goes in.
        ASSERT_TRUE(first.Waiting()) << first.body.dump();
        // Both reports tell the same outcome, the hider p2 winning, and differ only in the
        // sender's own fields.
        ASSERT_TRUE(
            api.Post("/api/Match/end", {{"PlayerId", p2}, {"Data", ScoreRecord(p2, matchId, {p2}, p1)}}).Succeeded());
        // The first answer is read again through its shared slot, which the second report has
        // filled.
        ASSERT_TRUE(first.Given().Succeeded()) << first.Given().body.dump();
        ASSERT_TRUE(
            api.Post("/api/Player/bind_social", {{"Id", p2}, {"SocialId", "s2"}, {"Social", "firebase"}}).Succeeded());
    }

    // Replaces {p1}, {p2}, {p3}, {room}, {match} and {long} (65 characters).
    std::string Fill(std::string text) const {
        // The case tables use these names so that their rows read the same whatever ids the
        // backend gave out.
        const std::pair<const char*, std::string> names[] = {{"{p1}", p1},         {"{p2}", p2},
                                                             {"{p3}", p3},         {"{room}", roomId},
                                                             {"{match}", matchId}, {"{long}", std::string(65, 'x')}};
        // Replaces every occurrence by searching from the start again. This ends because no
        // replacement contains a placeholder.
        for (const auto& [name, value] : names) {
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
                text.replace(at, std::strlen(name), value);
            }
        }
        return text;
    }

    // GoogleTest builds a new fixture for each test, so each starts with its own backend, store
    // and clock.
    ApiClient api;
    std::string p1, p2, p3, roomId, matchId;
};

TEST_F(BackendWorld, PlayerAnswersCarryTheModelTheGameReads) {
    const ApiAnswer got = api.Get("/api/Player/get", {{"Id", p1}, {"ConnectionId", "c1"}});
    ASSERT_TRUE(got.Succeeded()) << got.body.dump();
    // Refers into the answer, which must therefore stay alive as long as the reference is used.
    const Json& player = got.Data();
    EXPECT_EQ(player["Id"], p1);
    // The starting wallet, and the seeker's lost match: 13 gold and one loss.
    EXPECT_EQ(player["Wallet"], Json::parse(R"({"Gold":1013,"Gem":100,"CharacterTicket":0,"WeaponTicket":0,
                                                "Guarantee":0})"));
    // The match from SetUp is already counted: p1 was the seeker, and the hiders won.
    EXPECT_EQ(player["match_progression"], Json::parse(R"({"MatchWin":0,"MatchLose":1})"));
    const Json& preset = player["Equipments"]["EquipmentPresets"]["1"];
    // The first preset is worn from the start, with a starter item in each of the seven sockets.
    EXPECT_EQ(preset["IsEquipped"], true);
    EXPECT_EQ(preset["EquipmentSockets"],
              Json::parse(R"({"Weapon":"wp_bat_01","Hat":"hat_cap_01","UpperBody":"upper_tshirt_01",
                              "LowerBody":"lower_jeans_01","HiderBooster":"booster_decoy_01",
                              "SeekerBooster":"booster_scanner_01","CatchingEffect":"ce_default_01"})"));
    // The items in the preset are also owned, which matters because equipping is refused for items
    // not in the inventory.
    EXPECT_EQ(player["InventoryItems"]["wp_bat_01"], Json::parse(R"({"ItemId":"wp_bat_01","Type":7,"Amount":1})"));
    EXPECT_EQ(player["InventoryItems"]["booster_decoy_01"]["Type"], 8);
    EXPECT_TRUE(player["Tutorials"].is_object());

    // A taken id is not handed out twice: the second registration gets a fresh one.
    const std::string again = api.RegisterGuest(p1);
    EXPECT_FALSE(again.empty());
    EXPECT_NE(again, p1);

    const ApiAnswer renamed = api.Post("/api/Player/update_name", {{"Id", p1}, {"Name", "Dickens"}});
    ASSERT_TRUE(renamed.Succeeded()) << renamed.body.dump();  // on the white list despite its bad word
    EXPECT_EQ(renamed.Data()["Name"], "Dickens");
    // Read back in a second request, which shows that the name was stored and not merely echoed.
    EXPECT_EQ(api.Get("/api/Player/get", {{"Id", p1}, {"ConnectionId", "c1"}}).Data()["Name"], "Dickens");
}

TEST_F(BackendWorld, SocialLookUpsAnswerThePlayerOrTheNoPlayerForm) {
    // Both look-ups share one contract, so they run through the same checks; the trace tells which
    // path failed.
    for (const char* path : {"/api/Player/exist_with_social", "/api/Player/get_by_social"}) {
        SCOPED_TRACE(path);
        const ApiAnswer known = api.Get(path, {{"SocialId", "s2"}, {"Social", "firebase"}, {"ConnectionId", "c2"}});
        ASSERT_TRUE(known.Succeeded());
        EXPECT_EQ(known.Data()["Id"], p2);
        EXPECT_EQ(known.Data()["SocialLogins"], Json::parse(R"([{"Id":"s2","Name":"firebase"}])"));
        const ApiAnswer unknown =
            api.Get(path, {{"SocialId", "nobody"}, {"Social", "firebase"}, {"ConnectionId", "c2"}});
        // An unknown login is an ordinary answer and not a refusal: it succeeds with neither data
        // nor error. An empty social id, by contrast, is refused.
        EXPECT_TRUE(unknown.Succeeded());
        EXPECT_TRUE(unknown.body["Error"].is_null());
        EXPECT_TRUE(unknown.Data().is_null());
    }
    const ApiAnswer social = api.Post("/api/Player/register_with_social",
                                      {{"Id", "social-new"}, {"SocialId", "s9"}, {"Social", "firebase"},
                                       {"ConnectionId", "c9"}});
    ASSERT_TRUE(social.Succeeded());
    // Registration and binding of the login happen in one call here.
    EXPECT_EQ(social.Data()["SocialLogins"][0]["Id"], "s9");
    // A login belongs to one player, so a second registration with "s9" is refused even though its
    // player id is new.
    EXPECT_EQ(api.Post("/api/Player/register_with_social",
                       {{"Id", "social-other"}, {"SocialId", "s9"}, {"Social", "firebase"}, {"ConnectionId", "c"}})
                  .Code(),
              "4000501");
}

TEST_F(BackendWorld, RoomsUseTypeableIdsAndFollowTheirParticipants) {
    // The alphabet leaves out I, L, O, 0 and 1, which are easily mistaken for one another when
    // typed.
    EXPECT_TRUE(std::regex_match(roomId, std::regex("[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{6}"))) << roomId;
    // The fields the two syncs have in common. The player list and the match flag are added to
    // copies below, so the two syncs differ in nothing else.
    const Fields sync = {{"Id", roomId},           {"HostId", p1},       {"HostName", "Host"},
                         {"CharacterId", "character_default"}, {"MapId", "stage2"}, {"Password", "pw"}};
    Fields ended = sync;
    // Names the players already in the room. A sync can drop participants but can't bring in
    // strangers, who have to join.
    ended.insert(ended.begin(), {"PlayerIds", p1 + "," + p2});
    ended.emplace_back("IsMatchStarted", "False");
    ASSERT_TRUE(api.Post("/api/Room/sync_alive", ended).Succeeded());  // the match ended: the room takes players

    std::string lower = roomId;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // p3 joins with the lower-case id and the right password, so the id must be matched without
    // regard to case.
    const ApiAnswer joined = api.Post("/api/Room/join", {{"PlayerId", p3}, {"Id", lower}, {"Password", "pw"}});
    ASSERT_TRUE(joined.Succeeded()) << joined.body.dump();  // typed in lower case
    const Json& room = joined.Data();
    EXPECT_EQ(room["HostPlayerId"], p1);
    EXPECT_EQ(room["Participants"].size(), 3U);
    // The raw string is closed and reopened around p3, because the id is known only at run time.
    EXPECT_EQ(room["Participants"][p3], Json::parse(R"({"PlayerId":")" + p3 + R"(","MasterLevel":1})"));
    EXPECT_TRUE(std::regex_match(room["CreatedDate"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));

    Fields started = sync;
    // Leaves out p3, who has just joined, so the sync must remove a player as well as start the
    // match.
    started.insert(started.begin(), {"PlayerIds", p1 + "," + p2});
    started.emplace_back("IsMatchStarted", "True");
    const ApiAnswer synced = api.Post("/api/Room/sync_alive", started);
    ASSERT_TRUE(synced.Succeeded()) << synced.body.dump();
    EXPECT_EQ(synced.Data()["Participants"].size(), 2U);  // the sync dropped p3
    // The room was created with stage1, so the new value comes from the sync.
    EXPECT_EQ(synced.Data()["MapId"], "stage2");
    EXPECT_EQ(synced.Data()["IsMatchStarted"], true);

    // A participant can take over as host by migrating. A player outside the room gets 2000205 for
    // the same call.
    const ApiAnswer migrated = api.Post("/api/Room/migrate", {{"PlayerId", p2}, {"Id", roomId}, {"CharacterId", "c"}});
    ASSERT_TRUE(migrated.Succeeded());
    EXPECT_EQ(migrated.Data()["HostPlayerId"], p2);

    // p3 was dropped by the sync and now opens a room without a password, which gives the list
    // below an entry to find.
    const ApiAnswer other = api.Post("/api/Room/create", {{"PlayerId", p3},
                                                          {"Password", ""},
                                                          {"MapId", "stage1"},
                                                          {"CharacterId", "character_default"}});
    ASSERT_TRUE(other.Succeeded());
    const ApiAnswer listed = api.Get("/api/Room/list", {{"MasterLevel", "1"}, {"Howmany", "5"}});
    ASSERT_TRUE(listed.Succeeded());
    // Two rooms exist at this point, so a size of one proves that the first was filtered out.
    ASSERT_EQ(listed.Data().size(), 1U);  // started rooms are not listed
    EXPECT_EQ(listed.Data()[0]["Id"], other.Data()["Id"]);

    // The host leaving hands the room to the longest-standing participant.
    EXPECT_TRUE(api.Post("/api/Room/leave", {{"PlayerId", p2}, {"Id", roomId}}).Succeeded());
    // p2 was the host until leaving, and must lose the right to start a match with it.
    EXPECT_EQ(api.Post("/api/Match/start", {{"PlayerId", p2}, {"RoomId", roomId}, {"RavoduzazId", "t2"}}).Code(),
              "2000207");
    // p1 is host again without asking for it. The new RavoduzazId calls for a new match, whereas
    // repeating an earlier one answers the existing match.
    const ApiAnswer next = api.Post("/api/Match/start", {{"PlayerId", p1}, {"RoomId", roomId}, {"RavoduzazId", "t2"}});
    ASSERT_TRUE(next.Succeeded()) << next.body.dump();
    EXPECT_EQ(next.Data()["Room"]["HostPlayerId"], p1);
    EXPECT_NE(next.Data()["Id"], matchId);
    EXPECT_TRUE(api.Post("/api/Room/delete", {{"PlayerId", p1}, {"Id", roomId}}).Succeeded());
    // After the deletion the room id is unknown, even to a former participant with the right
    // password.
    EXPECT_EQ(api.Post("/api/Room/join", {{"PlayerId", p2}, {"Id", roomId}, {"Password", "pw"}}).Code(), "2000404");
}

TEST_F(BackendWorld, MatchesAnswerTheirRoomStoreReportsAndChargeRerollsByTheGameData) {
    // Repeats the start from SetUp with the same RavoduzazId, as a client does that missed the
    // answer. It must get the same match and not a second one.
    const ApiAnswer repeat =
        api.Post("/api/Match/start", {{"PlayerId", p1}, {"RoomId", roomId}, {"RavoduzazId", "teamfight-1"}});
    ASSERT_TRUE(repeat.Succeeded());
    EXPECT_EQ(repeat.Data()["Id"], matchId);
    EXPECT_EQ(repeat.Data()["Room"]["Id"], roomId);

    // An identical report may be sent again after the match has settled, and is answered at once.
    // A changed one is refused with 2000301, as the refusal table shows.
    const ApiAnswer report =
        api.Post("/api/Match/end", {{"PlayerId", p2}, {"Data", ScoreRecord(p2, matchId, {p2}, p1)}});
    ASSERT_TRUE(report.Succeeded()) << report.body.dump();
    EXPECT_EQ(report.Data()["HiderNodeList"][0]["PlayerId"], p2);
    // An honest report gives the backend nothing to object to.
    EXPECT_EQ(report.Data()["ValidationMessages"], Json::array());

    // Costs 50, 100, 200 Gold, then 5 and 10 Gem, then none left.
    const std::vector<std::pair<std::string, int>> costs = {{"Gold", 50}, {"Gold", 100}, {"Gold", 200},
                                                            {"Gem", 5},   {"Gem", 10}};
    // The wallet is read first rather than assumed, as p2 already holds the gold won in SetUp. The
    // rolls below take 350 Gold and 15 Gem from it in all.
    Json wallet = api.Get("/api/Player/get", {{"Id", p2}, {"ConnectionId", "c"}}).Data()["Wallet"];
    for (size_t roll = 0; roll < costs.size(); ++roll) {
        SCOPED_TRACE(roll);
        const ApiAnswer rerolled =
            api.Post("/api/Reroll/hiding_object", {{"PlayerId", p2}, {"MatchId", matchId}, {"RavoduzazId", "t"}});
        ASSERT_TRUE(rerolled.Succeeded()) << rerolled.body.dump();
        // Only the currency of this roll is lowered in the expected copy. Comparing the whole
        // wallet then also catches a charge to the wrong currency.
        wallet[costs[roll].first] = wallet[costs[roll].first].get<int>() - costs[roll].second;
        EXPECT_EQ(rerolled.Data()["Wallet"], wallet);
        // Counts from 1 and names the roll that comes next: 2 after the first, 5 after the fourth,
        // and null after the fifth because no price is left.
        EXPECT_EQ(rerolled.Data()["NextRerollNumber"], roll + 1 < costs.size() ? Json(roll + 2) : Json());
        EXPECT_EQ(rerolled.Data()["IsRerollSuccess"], true);
    }
    // The sixth roll must be refused without a charge. The change counter shows that nothing was
    // written, which the answer alone could not.
    const int64_t before = api.Changes();
    EXPECT_FALSE(
        api.Post("/api/Reroll/hiding_object", {{"PlayerId", p2}, {"MatchId", matchId}, {"RavoduzazId", "t"}})
            .Succeeded());
    EXPECT_EQ(api.Changes(), before);
}

TEST_F(BackendWorld, EquipmentLootBoxesAndTutorialsChangeOnlyWhatTheyName) {
    const ApiAnswer box = api.Post("/api/LootBox/open", {{"Id", "lootbox_starter_gold"}, {"PlayerId", p1}});
    ASSERT_TRUE(box.Succeeded()) << box.body.dump();
    // p1 starts from 1013 Gold, the starting 1000 and 13 from the lost match, so 713 remain.
    EXPECT_EQ(box.Data()["Wallet"]["Gold"], 713);  // the price, 300 Gold, taken once
    // Items already owned must survive the opening, whatever the box adds.
    const Json& inventory = box.Data()["InventoryItems"];
    EXPECT_TRUE(inventory.contains("wp_bat_01"));

    // Socket 1 is the one that takes hats: the same item id passes here, and a weapon in it is
    // refused in the table below.
    const ApiAnswer equipped = api.Post("/api/Equipment/equip",
                                        {{"PlayerId", p1}, {"PresetNumberStr", "1"}, {"SocketType", "1"},
                                         {"Id", "hat_cap_01"}});
    ASSERT_TRUE(equipped.Succeeded()) << equipped.body.dump();
    // The two lists are matched by position: socket 0 takes the bat and socket 6 the catching
    // effect. Lists of different lengths are refused.
    const ApiAnswer multiple = api.Post("/api/Equipment/equip_multiple", {{"PlayerId", p1},
                                                                          {"PresetNumberStr", "1"},
                                                                          {"SocketTypes", "0,6"},
                                                                          {"Ids", "wp_bat_01,ce_default_01"},
                                                                          {"FavoriteNumberStr", "1"},
                                                                          {"FavoriteIds", "hat_cap_01,wp_bat_01"}});
    ASSERT_TRUE(multiple.Succeeded()) << multiple.body.dump();
    // The favourites keep the order in which they were sent, under their own number as the key.
    EXPECT_EQ(multiple.Data()["FavoriteEquipments"], Json::parse(R"({"1":["hat_cap_01","wp_bat_01"]})"));
    EXPECT_EQ(multiple.Data()["EquippedEquipment"]["EquipmentPresets"]["1"]["EquipmentSockets"]["Weapon"],
              "wp_bat_01");
    // Empty lists are a valid request: no socket changes, and the favourites stored under number 1
    // are cleared.
    const ApiAnswer cleared = api.Post("/api/Equipment/equip_multiple", {{"PlayerId", p1},
                                                                         {"PresetNumberStr", "1"},
                                                                         {"SocketTypes", ""},
                                                                         {"Ids", ""},
                                                                         {"FavoriteNumberStr", "1"},
                                                                         {"FavoriteIds", ""}});
    ASSERT_TRUE(cleared.Succeeded()) << cleared.body.dump();
    // A cleared list disappears together with its key, so the result is an empty object and not
    // {"1":[]}.
    EXPECT_EQ(api.Get("/api/Equipment/get", {{"PlayerId", p1}}).Data()["FavoriteEquipments"], Json::object());

    // The second pass sends the same checkpoints again, as a client may after a lost answer.
    for (int i = 0; i < 2; ++i) {  // a repeat adds nothing
        ASSERT_TRUE(api.Post("/api/Tutorial/Update",
                             {{"PlayerId", p1}, {"GroupId", "starter_tutorial"}, {"Ids", R"(["a","b"])"}})
                        .Succeeded());
    }
    EXPECT_TRUE(api.Post("/api/Tutorial/Update", {{"PlayerId", p1}, {"GroupId", "starter_tutorial"}, {"Ids", "[\"c\"]"}})
                    .Succeeded());
    // The later checkpoint is appended after the earlier ones rather than replacing them.
    EXPECT_EQ(api.Get("/api/Player/get", {{"Id", p1}, {"ConnectionId", "c"}}).Data()["Tutorials"],
              Json::parse(R"({"starter_tutorial":["a","b","c"]})"));

    EXPECT_TRUE(api.Post("/api/Player/delete", {{"Id", p3}}).Succeeded());
    // A deleted player is answered like one that never existed.
    EXPECT_EQ(api.Get("/api/Player/get", {{"Id", p3}, {"ConnectionId", "c"}}).Code(), "3000404");
}

struct Refused {
    const char* what;
    const char* method;
    const char* path;
    // The values may hold placeholders, which are filled in just before the request is sent.
    std::vector<std::pair<std::string, std::string>> fields;
    const char* code;
};

// The rows run one after another on the same world, so a refusal that wrote something could also
// spoil the rows after it.
TEST_F(BackendWorld, RefusalsAnswerTheirCodeAndWriteNothing) {
    // A row aims at one fault while its other fields stay plausible, so that the expected code
    // comes from the rule named in its text. The limits are met from just outside where they are
    // known: the long id has 65 characters and the long name 17. The different report claims a win
    // for the seekers after SetUp settled on the hiders. Score records are built from
    // placeholders, which pass through the JSON text unchanged and are replaced later.
    const std::vector<Refused> cases = {
        {"register without ConnectionId", "POST", "/api/Player/register", {{"Id", "new"}}, "4000501"},
        {"register with a 65-character id", "POST", "/api/Player/register", {{"Id", "{long}"}, {"ConnectionId", "c"}},
         "4000501"},
        {"get of an unknown player", "GET", "/api/Player/get", {{"Id", "nobody"}, {"ConnectionId", "c"}}, "3000404"},
        {"get without Id", "GET", "/api/Player/get", {{"ConnectionId", "c"}}, "4000504"},
        {"look-up with an empty social id", "GET", "/api/Player/get_by_social",
         {{"SocialId", ""}, {"Social", "firebase"}, {"ConnectionId", "c"}}, "4000502"},
        {"name too short", "POST", "/api/Player/update_name", {{"Id", "{p1}"}, {"Name", "ab"}}, "3000002"},
        {"name too long", "POST", "/api/Player/update_name", {{"Id", "{p1}"}, {"Name", "abcdefghijklmnopq"}},
         "3000002"},
        {"name with a bad word", "POST", "/api/Player/update_name", {{"Id", "{p1}"}, {"Name", "xxFuckxx"}}, "3000002"},
        {"name with a blank", "POST", "/api/Player/update_name", {{"Id", "{p1}"}, {"Name", "Ann Lee"}}, "3000002"},
        {"rename of an unknown player", "POST", "/api/Player/update_name", {{"Id", "nobody"}, {"Name", "Anna"}},
         "3000404"},
        {"binding another player's login", "POST", "/api/Player/bind_social",
         {{"Id", "{p1}"}, {"SocialId", "s2"}, {"Social", "firebase"}}, "4000505"},
        {"hub id of an unknown player", "POST", "/api/Player/update_signalr", {{"Id", "nobody"}, {"ConnectionId", "c"}},
         "3000404"},
        {"delete of an unknown player", "POST", "/api/Player/delete", {{"Id", "nobody"}}, "3000404"},
        {"room by an unknown player", "POST", "/api/Room/create",
         {{"PlayerId", "nobody"}, {"Password", ""}, {"MapId", "m"}, {"CharacterId", "c"}}, "3000404"},
        {"room without a map", "POST", "/api/Room/create", {{"PlayerId", "{p1}"}, {"Password", ""}, {"CharacterId", "c"}},
         "2000202"},
        {"wrong room password", "POST", "/api/Room/join", {{"PlayerId", "{p3}"}, {"Id", "{room}"}, {"Password", "px"}},
         "2000403"},
        {"unknown room", "POST", "/api/Room/join", {{"PlayerId", "{p3}"}, {"Id", "ZZZZZZ"}, {"Password", "pw"}},
         "2000404"},
        {"a room id no room can have", "POST", "/api/Room/join", {{"PlayerId", "{p3}"}, {"Id", "abc"}, {"Password", ""}},
         "2000404"},
        {"leave by a stranger", "POST", "/api/Room/leave", {{"PlayerId", "{p3}"}, {"Id", "{room}"}}, "2000204"},
        {"delete by a non-host", "POST", "/api/Room/delete", {{"PlayerId", "{p2}"}, {"Id", "{room}"}}, "2000204"},
        {"sync naming a stranger", "POST", "/api/Room/sync_alive",
         {{"PlayerIds", "{p1},{p3}"}, {"Id", "{room}"}, {"HostId", "{p1}"}, {"HostName", "H"}, {"CharacterId", "c"},
          {"MapId", "m"}, {"Password", "pw"}, {"IsMatchStarted", "False"}}, "2000206"},
        {"sync from a stranger", "POST", "/api/Room/sync_alive",
         {{"PlayerIds", "{p1}"}, {"Id", "{room}"}, {"HostId", "{p3}"}, {"HostName", "H"}, {"CharacterId", "c"},
          {"MapId", "m"}, {"Password", "pw"}, {"IsMatchStarted", "False"}}, "2000206"},
        {"Yes for a bool", "POST", "/api/Room/sync_alive",
         {{"PlayerIds", "{p1}"}, {"Id", "{room}"}, {"HostId", "{p1}"}, {"HostName", "H"}, {"CharacterId", "c"},
          {"MapId", "m"}, {"Password", "pw"}, {"IsMatchStarted", "Yes"}}, "2000206"},
        {"migrate by a stranger", "POST", "/api/Room/migrate", {{"PlayerId", "{p3}"}, {"Id", "{room}"}, {"CharacterId", "c"}},
         "2000205"},
        {"abc for a number", "GET", "/api/Room/list", {{"MasterLevel", "1"}, {"Howmany", "abc"}}, "2000201"},
        {"a count out of range", "GET", "/api/Room/list", {{"MasterLevel", "1"}, {"Howmany", "0"}}, "2000201"},
        {"queue of an unknown player", "GET", "/api/Room/queue", {{"PlayerId", "nobody"}, {"MapId", "m"}}, "3000404"},
        {"queue without a map", "GET", "/api/Room/queue", {{"PlayerId", "{p3}"}}, "2000230"},
        {"start by a non-host", "POST", "/api/Match/start",
         {{"PlayerId", "{p2}"}, {"RoomId", "{room}"}, {"RavoduzazId", "t2"}}, "2000207"},
        {"start in an unknown room", "POST", "/api/Match/start",
         {{"PlayerId", "{p1}"}, {"RoomId", "ZZZZZZ"}, {"RavoduzazId", "t2"}}, "2000404"},
        {"a second, different score report", "POST", "/api/Match/end",
         {{"PlayerId", "{p1}"}, {"Data", ScoreRecord("{p1}", "{match}", {"{p2}"}, "{p1}", true)}}, "2000301"},
        {"a report from a non-participant", "POST", "/api/Match/end",
         {{"PlayerId", "{p3}"}, {"Data", ScoreRecord("{p3}", "{match}", {"{p2}"}, "{p1}")}}, "2000301"},
        {"a report for another sender", "POST", "/api/Match/end",
         {{"PlayerId", "{p2}"}, {"Data", ScoreRecord("{p1}", "{match}", {"{p2}"}, "{p1}")}}, "2000301"},
        {"a report naming a stranger", "POST", "/api/Match/end",
         {{"PlayerId", "{p2}"}, {"Data", ScoreRecord("{p2}", "{match}", {"{p3}"}, "{p1}")}}, "2000301"},
        {"a report that is no JSON", "POST", "/api/Match/end", {{"PlayerId", "{p2}"}, {"Data", "{not json"}}, "2000301"},
        {"a report for an unknown match", "POST", "/api/Match/end",
         {{"PlayerId", "{p2}"}, {"Data", ScoreRecord("{p2}", "nomatch", {}, "{p1}")}}, "2000301"},
        {"reroll by a non-participant", "POST", "/api/Reroll/hiding_object",
         {{"PlayerId", "{p3}"}, {"MatchId", "{match}"}, {"RavoduzazId", "t"}}, "9999999"},
        {"socket 7", "POST", "/api/Equipment/equip",
         {{"PlayerId", "{p1}"}, {"PresetNumberStr", "1"}, {"SocketType", "7"}, {"Id", "hat_cap_01"}}, "9999999"},
        {"an item not owned", "POST", "/api/Equipment/equip",
         {{"PlayerId", "{p1}"}, {"PresetNumberStr", "1"}, {"SocketType", "1"}, {"Id", "hat_chef_01"}}, "9999999"},
        {"an item in the wrong socket", "POST", "/api/Equipment/equip",
         {{"PlayerId", "{p1}"}, {"PresetNumberStr", "1"}, {"SocketType", "1"}, {"Id", "wp_bat_01"}}, "9999999"},
        {"equipment of an unknown player", "GET", "/api/Equipment/get", {{"PlayerId", "nobody"}}, "3000404"},
        {"socket 9 in a list", "POST", "/api/Equipment/equip_multiple",
         {{"PlayerId", "{p1}"}, {"PresetNumberStr", "1"}, {"SocketTypes", "0,9"}, {"Ids", "wp_bat_01,hat_cap_01"},
          {"FavoriteNumberStr", "1"}, {"FavoriteIds", ""}}, "9999999"},
        {"sockets and ids of different lengths", "POST", "/api/Equipment/equip_multiple",
         {{"PlayerId", "{p1}"}, {"PresetNumberStr", "1"}, {"SocketTypes", "0,1"}, {"Ids", "wp_bat_01"},
          {"FavoriteNumberStr", "1"}, {"FavoriteIds", ""}}, "9999999"},
        {"a favourite not owned", "POST", "/api/Equipment/equip_multiple",
         {{"PlayerId", "{p1}"}, {"PresetNumberStr", "1"}, {"SocketTypes", ""}, {"Ids", ""},
          {"FavoriteNumberStr", "1"}, {"FavoriteIds", "wp_saw_01"}}, "9999999"},
        {"more favourites than allowed", "POST", "/api/Equipment/equip_multiple",
         {{"PlayerId", "{p1}"}, {"PresetNumberStr", "1"}, {"SocketTypes", ""}, {"Ids", ""},
          {"FavoriteNumberStr", "1"}, {"FavoriteIds", "wp_bat_01,hat_cap_01,upper_tshirt_01,lower_jeans_01,ce_default_01"}},
         "9999999"},
        {"an unknown loot box", "POST", "/api/LootBox/open", {{"Id", "lootbox_none"}, {"PlayerId", "{p1}"}}, "9999999"},
        {"too little currency", "POST", "/api/LootBox/open", {{"Id", "lootbox_premium_ticket"}, {"PlayerId", "{p1}"}},
         "9999999"},
        {"checkpoints that are no JSON array", "POST", "/api/Tutorial/Update",
         {{"PlayerId", "{p1}"}, {"GroupId", "g"}, {"Ids", "a,b"}}, "9999999"},
        {"checkpoints that are numbers", "POST", "/api/Tutorial/Update",
         {{"PlayerId", "{p1}"}, {"GroupId", "g"}, {"Ids", "[1,2]"}}, "9999999"},
    };
    for (const Refused& refused : cases) {
        // Names the row in any failure below, since the checks themselves are shared by the whole
        // table.
        SCOPED_TRACE(refused.what);
        Fields fields;
        for (const auto& [name, value] : refused.fields) {
            // Filling happens here and not in the table, so that placeholders inside a serialized
            // score record are replaced as well.
            fields.emplace_back(name, Fill(value));
        }
        // Taken after the fields are ready and right before the call, so that the difference
        // measures this one request.
        const int64_t before = api.Changes();
        const ApiAnswer answer = std::string(refused.method) == "GET" ? api.Get(refused.path, fields)
                                                                      : api.Post(refused.path, fields);
        // A refusal by the game's rules still travels as HTTP 200, with the outcome in the
        // envelope. Client code must look at IsSuccess and not at the status alone.
        EXPECT_EQ(answer.status, 200U);
        EXPECT_EQ(answer.body["IsSuccess"], false);
        EXPECT_EQ(answer.Code(), refused.code) << answer.body.dump();
        // A refusal brings a message next to the code, unlike the successful look-up without a
        // player, where the error is null.
        EXPECT_TRUE(answer.body["Error"].is_string());
        // An equal count proves more than an unchanged answer would: a write that was made and
        // then undone by another would still show.
        EXPECT_EQ(api.Changes(), before);
    }
}

TEST_F(BackendWorld, TransportFaultsAreAnswered4xxAndWriteNothing) {
    // These faults lie below the game's rules, so the expected value is an HTTP status and not an
    // envelope code.
    struct Fault {
        const char* what;
        std::string bytes;
        unsigned status;
    };
    // The requests are written by hand because Post and Get would encode the broken parts into
    // valid ones. Neither zz nor G1 is a pair of hexadecimal digits. The multipart body never ends
    // its part header with a blank line. The last body, with its name of 20000 letters, exceeds
    // the 16384 bytes that ApiClient allows and so gets 413 instead of 400.
    const std::vector<Fault> faults = {
        {"broken percent-encoding in a query",
         api.Request("GET", "/api/Player/get?Id=%zz&ConnectionId=c", "", ""), 400},
        {"broken percent-encoding in a form",
         api.Request("POST", "/api/Player/update_name", "application/x-www-form-urlencoded", "Id=" + p1 + "&Name=%G1"),
         400},
        {"broken multipart", api.Request("POST", "/api/Player/update_name", "multipart/form-data; boundary=xyz",
                                         "--xyz\r\nno header end"), 400},
        {"a body over the limit", api.Request("POST", "/api/Player/update_name", "application/x-www-form-urlencoded",
                                              "Id=" + p1 + "&Name=" + std::string(20000, 'a')), 413},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const int64_t before = api.Changes();
        // Raw sends the bytes as they are, with a valid token in the head, so the answer can't be
        // a 401.
        const ApiAnswer answer = api.Raw(fault.bytes);
        EXPECT_EQ(answer.status, fault.status);
        // Even at this level the answer is a JSON envelope that the client can read in the usual
        // way.
        EXPECT_EQ(answer.body["IsSuccess"], false);
        EXPECT_EQ(api.Changes(), before);
    }
}

// Checks the second body format for the endpoint that carries the largest field.
TEST_F(BackendWorld, ScoreRecordsArriveAsMultipartToo) {
    const std::string boundary = "b0und4ry";
    // The same report p2 sent in SetUp. It counts as a repeat and is answered at once, so the test
    // depends on the body format alone.
    const std::string record = ScoreRecord(p2, matchId, {p2}, p1);
    // A part is its header, a blank line and the value. The line break before the next boundary
    // belongs to the boundary and not to the value, and the closing boundary ends in two more
    // dashes.
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"PlayerId\"\r\n\r\n" + p2 +
                             "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"Data\"\r\n\r\n" +
                             record + "\r\n--" + boundary + "--\r\n";
    // The boundary in the header is given without the leading dashes that mark it in the body.
    const ApiAnswer answer =
        api.Raw(api.Request("POST", "/api/Match/end", "multipart/form-data; boundary=" + boundary, body));
    EXPECT_TRUE(answer.Succeeded()) << answer.body.dump();
}

TEST(BackendAccess, EveryEndpointButTheTokenAndHealthNeedsTheBearerToken) {
    // No world is set up, because a request without a valid token must be turned away before
    // players or rooms matter.
    ApiClient api;
    // The endpoint that hands out tokens is left out, since it has to work without one. A new
    // endpoint needs its own row here to be covered.
    const char* routes[][2] = {
        {"POST", "/api/Player/register"},    {"POST", "/api/Player/register_with_social"},
        {"GET", "/api/Player/exist_with_social"}, {"GET", "/api/Player/get_by_social"},
        {"GET", "/api/Player/get"},          {"POST", "/api/Player/bind_social"},
        {"POST", "/api/Player/update_name"}, {"POST", "/api/Player/update_signalr"},
        {"POST", "/api/Player/delete"},      {"POST", "/api/Room/create"},
        {"POST", "/api/Room/join"},          {"POST", "/api/Room/leave"},
        {"POST", "/api/Room/delete"},        {"POST", "/api/Room/sync_alive"},
        {"GET", "/api/Room/queue"},          {"POST", "/api/Room/migrate"},
        {"GET", "/api/Room/list"},           {"POST", "/api/Match/start"},
        {"POST", "/api/Match/end"},          {"POST", "/api/Reroll/hiding_object"},
        {"GET", "/api/Equipment/get"},       {"POST", "/api/Equipment/equip"},
        {"POST", "/api/Equipment/equip_multiple"}, {"POST", "/api/LootBox/open"},
        {"POST", "/api/Tutorial/Update"},    {"GET", "/api/auth/verify-token-player"},
    };
    // Replaces the valid token that the constructor fetched, so a wrong token is tested rather
    // than a missing header.
    api.token = "0123";
    for (const auto& route : routes) {
        SCOPED_TRACE(route[1]);
        // The requests carry no fields at all. A 401 instead of a code for missing fields shows
        // that the token is checked first.
        const ApiAnswer answer = api.Raw(api.Request(route[0], route[1], "", ""));
        EXPECT_EQ(answer.status, 401U);
    }
}

TEST(BackendAccess, AClientVersionBelowTheSettingIsAnswered1000007) {
    // The setting is in force from the constructor's token request on, which passes because the
    // client starts with version 9.0.0.
    ApiClient api([](BackendSettings& settings) { settings.minimumClientVersion = "1.2.0"; });
    // Versions are compared part by part as numbers: 1.10 is newer than 1.2.0 because 10 is above
    // 2, which a comparison as text would get wrong. A short "2" is enough, as its first part
    // already decides. 1.1.9 fails at the second part, and "1.2.x" is refused because a part is no
    // number.
    const struct {
        const char* version;
        bool served;
    } cases[] = {{"1.2.0", true}, {"1.10", true}, {"2", true}, {"1.1.9", false}, {"1.2.x", false}, {"", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.version);
        // For the empty row Request leaves the header out, so that row stands for a client that
        // sends no version.
        api.clientVersion = row.version;
        const int64_t before = api.Changes();
        // The id contains the version, so no row can collide with a player registered by an
        // earlier one.
        const ApiAnswer answer = api.Post("/api/Player/register", {{"Id", std::string("v") + row.version},
                                                                   {"ConnectionId", "c"}});
        // An outdated client also gets HTTP 200 and learns of the refusal from the envelope.
        EXPECT_EQ(answer.status, 200U);
        EXPECT_EQ(answer.Succeeded(), row.served);
        if (!row.served) {
            EXPECT_EQ(answer.Code(), "1000007");
            // The version is judged before the registration takes effect, so no player is left
            // behind.
            EXPECT_EQ(api.Changes(), before);
        }
    }
}

}  // namespace
}  // namespace Korvel::Services::Backend::Testing
