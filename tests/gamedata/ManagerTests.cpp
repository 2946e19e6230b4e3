/*
 * Drives a GameDataManager through its two ways of loading and then through its lookups, reading
 * results from return values, out parameters and captured log text. The loading tests install a
 * document source with World::RemoteConfig, hand the remote object to Init, raise a fetch start
 * and only then call LoadRemoteGameConfig. The query tests skip that path and apply JSON text
 * directly with World::Load. Documents applied later to the same manager add to what it holds: a
 * section they don't carry stays as it was, and several tests depend on that.
 */
#include <gtest/gtest.h>

#include <set>

#include "GameDataTestSupport.h"
#include "game/core/utilities/SharedContext.h"

namespace {

using namespace Korvel::Hushling;
using namespace Korvel::Hushling::GameData;
using GameDataTest::World;
using Korvel::Engine::LogSeverity;
using Socket = NetworkBackend::EquipmentSocketTypeEnum;

// Init comes after the document source is set and before the first fetch start, because Init is
// what ties the manager to the remote object whose event is raised below.
TEST(GameDataManagerLoading, ARemoteDocumentRaisesTheEventBeforeItIsInitialized) {
    World world(GameDataTest::TestDataDirectory());
    auto* remote = world.RemoteConfig("records");
    world.manager->Init(remote);
    EXPECT_EQ(Korvel::Utilities::SharedContext::Get<GameDataManager>(), world.manager);

    // One entry is added per raise, holding the flag as a subscriber sees it. Comparing with a
    // single false therefore proves two things: the event fired once, and it fired before the flag
    // was set. A subscriber that tests IsInitialized inside its handler still gets false.
    std::vector<bool> seen;
    world.manager->LoadGameDataCompleted.Subscribe(&seen, [&] { seen.push_back(world.manager->IsInitialized()); });
    remote->OnFetchConfigStarted.Invoke();
    world.manager->LoadRemoteGameConfig();
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_TRUE(world.manager->IsInitialized());
    EXPECT_EQ(world.manager->GetGameConfig().LastStarterTutorialId, "tut_last");

    // A new fetch start clears the flag until the next load; Dispose clears it and stops following the fetches.
    remote->OnFetchConfigStarted.Invoke();
    EXPECT_FALSE(world.manager->IsInitialized());
    world.manager->LoadRemoteGameConfig();
    EXPECT_TRUE(world.manager->IsInitialized());
    world.manager->Dispose();
    EXPECT_FALSE(world.manager->IsInitialized());
}

// A resource that can't be found reaches the manager as an empty string, through value_or in
// World::RemoteConfig, so the first name covers empty text and the second covers text that is not
// a JSON object. In both cases the flag stays false and subscribers hear nothing.
TEST(GameDataManagerLoading, AnEmptyOrBrokenRemoteTextLeavesItUninitialized) {
    for (const char* resource : {"missing-resource", "not-an-object"}) {
        SCOPED_TRACE(resource);
        World world(GameDataTest::TestDataDirectory());
        auto* remote = world.RemoteConfig(resource);
        world.manager->Init(remote);
        bool raised = false;
        world.manager->LoadGameDataCompleted.Subscribe(&raised, [&] { raised = true; });
        remote->OnFetchConfigStarted.Invoke();
        world.manager->LoadRemoteGameConfig();
        EXPECT_FALSE(world.manager->IsInitialized());
        EXPECT_FALSE(raised);
        // The World is built inside the loop, so its log starts empty and the count belongs to
        // this resource alone.
        EXPECT_EQ(world.log.Count(LogSeverity::Error), 1u);
    }
}

// Neither Init nor a document source is needed here: the force flag alone makes
// LoadRemoteGameConfig read from the data directory. Code that waits for LoadGameDataCompleted
// gets no call on this path and has to look at IsInitialized instead.
TEST(GameDataManagerLoading, TheForcedLocalPathReadsTheBuiltInDocumentWithoutTheEvent) {
    World world;
    world.manager->isForceUsingLocalConfig = true;
    bool raised = false;
    world.manager->LoadGameDataCompleted.Subscribe(&raised, [&] { raised = true; });
    world.manager->LoadRemoteGameConfig();
    EXPECT_TRUE(world.manager->IsInitialized());
    EXPECT_FALSE(raised);
    // This value comes from the game's own data folder, not from the test data, so editing the
    // shipped document can change the result.
    EXPECT_EQ(world.manager->GetGameConfig().LastStarterTutorialId, "starter_tutorial");

    // With no built-in document at all it is still initialized, with nothing applied.
    World bare(GameDataTest::TestDataDirectory() + "/no-such-folder");
    bare.manager->isForceUsingLocalConfig = true;
    bare.manager->LoadRemoteGameConfig();
    EXPECT_TRUE(bare.manager->IsInitialized());
    EXPECT_TRUE(bare.manager->GetAllWeapon().empty());
}

TEST(GameDataManagerQueries, ClampedAndNarrowedNumbers) {
    struct Case {
        const char* gameInfo;
        int32_t roomList;
        float keepAlive;
        uint8_t minPlayers;
        const char* logged;
    };
    // A room list size of 0 becomes 20, 100 is kept and 101 is cut to 100. A keep-alive interval
    // of 0 or -1 becomes 15. The minimum player count is not clamped but narrowed to eight bits:
    // 260 gives 4, 256 gives 0 and -1 gives 255.
    const Case cases[] = {
        {R"({"room_list_how_many": 0, "room_sync_alive_time_interval": 0, "min_player_per_room": 260})", 20, 15, 4,
         "cannot be zero"},
        {R"({"room_list_how_many": 100, "room_sync_alive_time_interval": -1, "min_player_per_room": 2})", 100, 15, 2,
         "RoomSyncAliveTimeInterval cannot be zero"},
        {R"({"room_list_how_many": 101, "room_sync_alive_time_interval": 7.5, "min_player_per_room": 256})", 100, 7.5f,
         0, "has exceeded maxRoomListHowMany which is 100"},
        {R"({"room_list_how_many": 57, "room_sync_alive_time_interval": 30, "min_player_per_room": -1})", 57, 30, 255,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameInfo);
        World world;
        auto& data = world.Load(std::string(R"({"game_info": )") + c.gameInfo + "}");
        EXPECT_EQ(data.GetRoomListHowmany(), c.roomList);
        EXPECT_EQ(data.GetRoomSyncAliveTimeInterval(), c.keepAlive);
        EXPECT_EQ(data.GetMinPlayerPerRoom(), c.minPlayers);
        // A null expectation means the values were accepted as they are, so neither a warning nor
        // an error may appear.
        if (c.logged != nullptr)
            EXPECT_TRUE(world.Logged(c.logged));
        else
            EXPECT_EQ(world.log.Count(LogSeverity::Warning) + world.log.Count(LogSeverity::Error), 0u);
    }
    // The hider limit is not read from the document; it is what the seekers leave of the room, 8 -
    // 2 = 6.
    World world;
    auto& data = world.Load(R"({"game_info": {"max_player_per_room": 8, "max_seeker_per_room": 2}})");
    EXPECT_EQ(data.GetMaxHiderPerRoom(), 6);
}

TEST(GameDataManagerQueries, PlayerNameCheck) {
    World world;
    auto& data = world.Load(R"({"game_info": {"min_player_name": 3, "max_player_name": 8},
                                "bad_words": ["bad", "ugly"], "white_list": ["uglyduck"]})");
    struct Case {
        const char* name;
        bool accepted;
        const char* logged;
    };
    // Limits are inclusive, 3 to 8 here. The word lists ignore letter case: UglyDuck matches the
    // white list entry uglyduck, and xBADx is refused for bad. Tom Cat fits the length with seven
    // units and fails on its space.
    const Case cases[] = {
        {"Tom", true, "Appropriate word"},
        {"To", false, "Length problem"},
        {"Abcdefgh", true, "Appropriate word"},  // exactly the longest
        {"Abcdefghi", false, "Length problem"},  // one unit longer
        {"Tom Cat", false, "Name contains invalid format"},
        {"t\xC3\xA9st", false, "Name contains invalid format"},  // a non-ASCII letter counts one unit, then fails
        {"UglyDuck", true, "Whitelist word"},                    // white list wins over a bad word it contains
        {"xBADx", false, "Contain bad word: bad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases expect the same message, so the log is emptied first; otherwise an earlier
        // name could satisfy a later check.
        world.log.Clear();
        EXPECT_EQ(data.VerifyName(c.name), c.accepted);
        EXPECT_TRUE(world.log.Contains(LogSeverity::Info, c.logged));
    }
    // An empty bad word refuses every name that is not white-listed.
    data.ParseDocument(R"({"bad_words": [""]})");
    EXPECT_FALSE(data.VerifyName("anyone"));
    // The second document carries only bad_words, so this passes through the white list kept from
    // the first one.
    EXPECT_TRUE(data.VerifyName("uglyduck"));
}

TEST(GameDataManagerQueries, DefaultEquipmentBySocket) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    struct Case {
        Socket socket;
        const char* id;
    };
    // The default list is positional: entry 0 is the hat, entry 3 the weapon and entry 6 the hider
    // booster. Reordering the list in the document would hand out equipment for the wrong socket.
    for (auto c : {Case{Socket::Hat, "hat_a"}, Case{Socket::UpperBody, "upper_a"}, Case{Socket::LowerBody, "lower_a"},
                   Case{Socket::Weapon, "wp_melee"}, Case{Socket::CatchingEffect, "ce_a"},
                   Case{Socket::SeekerBooster, "bo_seek"}, Case{Socket::HiderBooster, "bo_hide"}}) {
        std::string id;
        std::shared_ptr<const IEquipmentData> item;
        EXPECT_TRUE(data.TryGetDefaultEquipmentId(c.socket, id));
        EXPECT_EQ(id, c.id);
        ASSERT_TRUE(data.TryGetDefaultEquipmentData(c.socket, item));
        EXPECT_EQ(item->GetEquipmentId(), c.id);
    }
    // Starting from a non-empty value shows that a failed lookup clears the out parameter. The
    // value 9 matches no socket that has a default.
    std::string id = "stale";
    EXPECT_FALSE(data.TryGetDefaultEquipmentId(static_cast<Socket>(9), id));
    EXPECT_EQ(id, "");

    // Six entries leave position 6 without a value, and a seventh that is empty is refused in the
    // same way.
    data.ParseDocument(R"({"game_info": {"default_equipment": ["a", "b", "c", "d", "e", "f"]}})");
    EXPECT_FALSE(data.TryGetDefaultEquipmentId(Socket::HiderBooster, id));
    data.ParseDocument(R"({"game_info": {"default_equipment": ["a", "b", "c", "d", "e", "f", ""]}})");
    EXPECT_FALSE(data.TryGetDefaultEquipmentId(Socket::HiderBooster, id));
    EXPECT_EQ(id, "");
    std::shared_ptr<const IEquipmentData> item;
    // Finding the id and finding its record are separate steps, so the first can succeed while the
    // second fails.
    EXPECT_TRUE(data.TryGetDefaultEquipmentId(Socket::Hat, id));
    EXPECT_FALSE(data.TryGetDefaultEquipmentData(Socket::Hat, item));  // "a" is in no catalogue
    EXPECT_FALSE(data.TryGetEquipmentData("", item));
}

TEST(GameDataManagerQueries, LinksTutorialsAndErrors) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    EXPECT_EQ(data.GetUrl("terms_url_en"), "https://t/en");
    EXPECT_EQ(data.GetUrl("privacy_url_th"), "https://p/th");
    EXPECT_EQ(data.GetUrl("store_ios"), std::nullopt);
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "Cannot find URL : store_ios"));

    // Dialogs come back in the order the tutorial lists them, not sorted by id.
    EXPECT_EQ(data.GetTutorialDialogs("tut_last"), (std::vector<std::string>{"dlg_2", "dlg_1"}));
    EXPECT_EQ(data.GetTutorialDialogs("nope"), std::nullopt);
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "There's no data for tutorial with id: nope"));

    std::shared_ptr<const ErrorCodeData> error;
    EXPECT_FALSE(data.TryGetErrorCodeInfo("1234567", error));
    EXPECT_EQ(error, nullptr);
    std::shared_ptr<const LootBoxData> box;
    EXPECT_TRUE(data.TryGetLootBoxData("box", box));
    EXPECT_EQ(box->Price, 1);
}

TEST(GameDataManagerMended, AMissingRerollPriceIsReportedNotFatal) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    std::shared_ptr<const RerollHidingObjectData> cost;
    ASSERT_TRUE(data.TryGetRerollCost(1, cost));
    EXPECT_EQ(cost->Cost, 50);
    EXPECT_EQ(cost->PurchaseCurrencyID, &Currency::CurrencyId::Gold);
    // The pointer still holds the record of reroll 1 at this point, so the null below shows that a
    // failed lookup resets it.
    EXPECT_FALSE(data.TryGetRerollCost(3, cost));
    EXPECT_EQ(cost, nullptr);
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "no price for reroll number 3"));
}

TEST(GameDataManagerMended, AnOfferLargerThanThePoolGivesWhatRemainsWithAnError) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    std::vector<std::shared_ptr<const HidingObjectData>> choices;

    // Enough: distinct records, each from the pool.
    const std::vector<std::string> pool = data.GetKeysOfHidingObjectData();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(data.TryDrawHidingObjectChoices(pool, 3, choices));
        // A set drops duplicates, so a record drawn twice would leave fewer than three ids and
        // fail the comparison.
        std::set<std::string> ids;
        for (const auto& choice : choices)
            ids.insert(choice->ID);
        EXPECT_EQ(ids, (std::set<std::string>{"ho_a", "ho_b", "ho_d"}));
    }
    EXPECT_EQ(world.log.Count(LogSeverity::Error), 0u);

    // Too few (an id without a record does not count): all that remain, and a logged error.
    EXPECT_FALSE(data.TryDrawHidingObjectChoices({"ho_a", "unknown"}, 3, choices));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0]->ID, "ho_a");
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "3 choices asked for, only 1 hiding objects left"));
    // The earlier choice of ho_a must be gone afterwards, so the vector is replaced and not
    // appended to.
    EXPECT_FALSE(data.TryDrawHidingObjectChoices({}, 3, choices));
    EXPECT_TRUE(choices.empty());
}

}  // namespace
