/*
 * Turns sign-in answers written as JSON into live player data and checks what later calls make of
 * it. An answer goes through the JSON reader into the user data manager, and the assertions then
 * read wallet, inventory, equipment, name and progression from there. Where an HTTP answer is
 * needed, the world is pointed at a local test server, a body is set for one path, and frames are
 * stepped until a callback or the server's count shows that the exchange is over. The loot box
 * tests put a controller on top of the same manager, so opening a box acts on the signed-in
 * wallet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/backend/lootbox/LootBoxController.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/userdata/PlayerPlaceholders.h"
#include "game/backend/userdata/UserDataLocalModels.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/utilities/LocalFileManager.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/players/avatar/AvatarPartType.h"
#include "tests/backend_data/BackendDataTestSupport.h"
#include "tests/backend_queue/MisbehavingServer.h"

namespace {

using namespace Korvel::Hushling;
using Currency::CurrencyId;
using Korvel::Generic::NetworkBackend::EventResponseModel;
using NetworkBackend::EquipmentSocketTypeEnum;
using NetworkBackend::PlayerModel;
using UserData::UserDataManager;

// A player answer's envelope read from `data` (the "Data" member's JSON).
EventResponseModel<PlayerModel> SignedIn(const std::string& data) {
    // The text is wrapped as a successful envelope, so {"Id": "p1"} is read as {"IsSuccess": true,
    // "Data": {"Id": "p1"}}. A text that cannot be read throws, which ends the test with the
    // reader's message instead of going on with an empty player.
    EventResponseModel<PlayerModel> answer;
    std::string error;
    // The view points into a joined string that lives until the end of this condition, long enough
    // for the read.
    if (!Json::BackendJson::TryRead(std::string_view(R"({"IsSuccess": true, "Data": )" + data + "}"), answer, error))
        throw std::runtime_error(error);
    return answer;
}

// The base world is built before the manager and destroyed after it, so Init and the manager's
// destructor both run while the world exists.
struct SignedInWorld : BackendDataTest::World {
    UserDataManager users;
    SignedInWorld() { users.Init(); }
    // Returns a reference to the model that the manager holds, so it must not be used after the
    // world is gone.
    UserData::UserDataModel& SignIn(const std::string& data) {
        users.OnUserSignedIn(SignedIn(data));
        return *users.UserData();
    }
};

TEST(PlayerData, WalletIsTheAnswersMap) {
    SignedInWorld world;
    // The answer is kept in a local because its wallet pointer is compared with the player's
    // further down.
    auto answer = SignedIn(R"({"Id": "p1", "Name": "Ann", "Wallet": {"Gold": 500}})");
    int raised = 0;
    // Subscribed before the sign-in, since the sign-in itself is what raises the event.
    world.users.PlayerModelUpdated.Subscribe(&world, [&](const PlayerModel&) { ++raised; });
    world.users.OnUserSignedIn(answer);
    auto& wallet = *world.users.UserData()->PlayerWallet;
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(wallet.GetPlayerCurrency(CurrencyId::Gold), 500);
    // A currency that the answer does not list reads as 0 and is no error.
    EXPECT_EQ(wallet.GetPlayerCurrency(CurrencyId::Gem), 0);
    // The check is inclusive: with 500 gold, a price of 500 can be paid and 501 cannot.
    EXPECT_TRUE(wallet.HasEnoughCurrency(500, CurrencyId::Gold));
    EXPECT_FALSE(wallet.HasEnoughCurrency(501, CurrencyId::Gold));
    EXPECT_EQ(wallet.Wallet().get(), answer.Data->Wallets.get()) << "the wallet shares the answer's map";
    EXPECT_TRUE(world.users.VeriftyPlayerData());
}

TEST(PlayerData, ASignInWithoutAPlayerKeepsTheSignedInData) {
    SignedInWorld world;
    auto* before = &world.SignIn(R"({"Id": "p1", "Name": "Ann", "Wallet": {"Gold": 5}})");
    world.users.OnUserSignedIn(EventResponseModel<PlayerModel>{});
    // Compares addresses, so an equal but newly built model would fail here.
    EXPECT_EQ(world.users.UserData(), before);
    EXPECT_EQ(world.users.UserData()->PlayerData->Name, "Ann");
    EXPECT_TRUE(world.Logged("OnUserSignedIn was called without a player"));
}

TEST(PlayerData, InventorySocketListsHoldOwnedEquipmentTheGameDataKnows) {
    SignedInWorld world;
    // Called ahead of the sign-in so that the catalogue is there when the item ids are looked up.
    world.GameData();
    // The type may come as a number or as a name: the bat with 7 and the hat with "Equipment" both
    // end up in a socket list. The pan, the hammer and the unknown item each break one condition,
    // so a filter that stopped working would raise the weapon count or fail the lookup.
    auto& user = world.SignIn(R"({"Id": "p1", "Wallet": {}, "InventoryItems": {
        "wp_bat_01": {"ItemId": "wp_bat_01", "Type": 7, "Amount": 1},
        "wp_pan_01": {"ItemId": "wp_pan_01", "Type": "Equipment", "Amount": 0},
        "wp_hammer_01": {"ItemId": "wp_hammer_01", "Type": "Gold", "Amount": 3},
        "unknown_item": {"ItemId": "unknown_item", "Type": "Equipment", "Amount": 1},
        "hat_cap_01": {"ItemId": "hat_cap_01", "Type": "Equipment", "Amount": 1}}})");
    std::vector<UserData::EquipmentBundleInfo> weapons;
    ASSERT_TRUE(user.PlayerInventory->TryGetEquipmentBundleInfos(EquipmentSocketTypeEnum::Weapon, weapons));
    ASSERT_EQ(weapons.size(), 1u) << "amount 0, a non-equipment type and an unknown item are skipped";
    EXPECT_EQ(weapons[0].EquipmentData->GetEquipmentId(), "wp_bat_01");
    EXPECT_EQ(weapons[0].OrderNumber, 0) << "the first weapon of its catalogue";
    std::vector<UserData::EquipmentBundleInfo> hats;
    EXPECT_TRUE(user.PlayerInventory->TryGetEquipmentBundleInfos(EquipmentSocketTypeEnum::Hat, hats));
    // One is counted although a bat and a hat are both listed, so a weapon does not count as a
    // skin.
    EXPECT_EQ(user.PlayerInventory->GetPlayerSkinOwned(), 1);
    NetworkBackend::InventoryModel item;
    // The lookup by id does not filter by amount: the pan is found here with amount 0 although the
    // weapon list leaves it out.
    EXPECT_TRUE(user.PlayerInventory->TryGetInventoryItem("wp_pan_01", item));
    EXPECT_FALSE(user.PlayerInventory->TryGetInventoryItem("nothing", item));
}

TEST(PlayerData, EquipmentSettersRaiseOnlyWhenTheyChangeASocket) {
    SignedInWorld world;
    auto& user = world.SignIn(R"({"Id": "p1", "Wallet": {},
        "Equipments": {"EquipmentPresets": {"1": {"EquipmentSockets": {"Weapon": "w1"}}}}})");
    int raised = 0;
    user.EquipmentUpdated.Subscribe(&world, [&](const auto&) { ++raised; });
    // A booster for no team and a skin for the head have no socket to go to, so both calls leave
    // the data alone and raise nothing.
    user.SetBooster("b", Team::PlayerTeam::None);
    user.SetSkin("x", Avatar::AvatarPartType::Head);
    EXPECT_EQ(raised, 0);
    user.SetBooster("b1", Team::PlayerTeam::Seeker);
    user.SetBooster("b2", Team::PlayerTeam::Hider);
    user.SetSkin("h1", Avatar::AvatarPartType::Hat);
    // One event for each of the three setters that changed a socket, counted from the 0 above.
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(user.PlayerEquipmentData.SeekerBoosterId(), "b1");
    EXPECT_EQ(user.PlayerEquipmentData.HiderBoosterId(), "b2");
    EXPECT_EQ(user.PlayerEquipmentData.HatId(), "h1");
    // The weapon came with the sign-in, and the setters for other sockets must leave it as it was.
    EXPECT_EQ(user.PlayerEquipmentData.WeaponId(), "w1");
}

TEST(PlayerData, PlaceholdersStayInRange) {
    SignedInWorld world;
    auto& user = world.SignIn(R"({"Id": "p1", "Wallet": {}})");
    EXPECT_EQ(user.GetPlayerRank(), "Newbie");
    user.SetPremiumAccount(true);
    // Setting the flag does not change the reading, which stays false.
    EXPECT_FALSE(user.IsPremiumAccountActivate());
    // A single reading could land in range by luck, so level and matches played are each read 200
    // times. Both ends belong to the range: 0 and 19 pass, 20 fails.
    for (int i = 0; i < 200; ++i) {
        int level = user.PlayerData->GetPlayerLevel();
        int played = user.PlayerMatchProgression->GetPlayerMatchPlayed();
        ASSERT_TRUE(level >= 0 && level <= 19) << level;
        ASSERT_TRUE(played >= 0 && played <= 19) << played;
    }
}

TEST(PlayerData, RenameTakesTheBackendsNameOrKeepsTheOld) {
    SignedInWorld world;
    Korvel::Testing::MisbehavingServer server;
    world.Serve(server.Port());
    auto& user = world.SignIn(R"({"Id": "p1", "Name": "Ann", "Wallet": {}})");
    std::vector<std::string> names;
    user.PlayerNameUpdated.Subscribe(&world, [&](const std::string& name) { names.push_back(name); });
    struct Case {
        const char* body;
        bool result;
        const char* name;
    };
    // The cases run in order on one user, and each builds on the one before. The two failures
    // expect Bob_1 because the first case set it; run first, they would have to expect Ann. The
    // last body claims success but holds a string where a player object belongs, so it counts as a
    // failed rename.
    const Case cases[] = {
        {R"({"IsSuccess": true, "Data": {"Id": "p1", "Name": "Bob_1", "Wallet": {}}})", true, "Bob_1"},
        {R"({"IsSuccess": false, "ErrorCode": "3000002"})", false, "Bob_1"},
        {R"({"IsSuccess": true, "Data": "Bob"})", false, "Bob_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.SetBody("api/Player/update_name", c.body);
        // Empty until the callback runs, which lets the wait tell "not answered yet" from an
        // answer of false.
        std::optional<bool> result;
        user.UpdatePlayerName("Bob 1", [&](bool ok) { result = ok; });
        ASSERT_TRUE(world.StepUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(user.PlayerData->Name, c.name);
    }
    // One entry after three attempts: a failed rename raises no event, not even with the old name.
    EXPECT_EQ(names, (std::vector<std::string>{"Bob_1"}));
    auto sent = server.Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].target, "/body/api/Player/update_name");
    // The body is form encoded, so the space in "Bob 1" travels as %20.
    EXPECT_EQ(sent[0].body, "Id=p1&Name=Bob%201");
}

TEST(PlayerData, StageProgressionFileIsRewrittenWhole) {
    BackendDataTest::World world;
    // The process id keeps test processes that run at the same time out of each other's folder,
    // and the removal below clears what an earlier process with the same id may have left.
    auto folder = std::filesystem::temp_directory_path() / ("hushling-progression-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    LocalFile::LocalFileManager::UseFolders(folder, HUSHLING_DATA_DIR);
    UserData::UserDataGameProgressionModel progression;
    // The second call is worse than the first on purpose: 1 star and 100 points, then 0 stars and
    // 50 points. The file must end with 0 and 50, so the last call wins and no maximum is kept,
    // whatever the field names suggest.
    progression.SetGameStageProgression("stage1", 1, 100);
    progression.SetGameStageProgression("stage1", 0, 50);
    auto text = LocalFile::LocalFileManager::LoadFromPersistentDataPath("userProgressionLocal");
    ASSERT_TRUE(text);
    // Both sides are parsed, so spacing and member order in the file do not matter.
    EXPECT_EQ(nlohmann::json::parse(*text),
              nlohmann::json::parse(R"({"stage1": {"StageID": "stage1", "BestStar": 0, "BestScore": 50}})"));
    UserData::UserDataGameStageModel record;
    // A second object that never saw the calls above, so what it finds must come from the file.
    UserData::UserDataGameProgressionModel reread;
    reread.SetGameStageProgressionFromLocalData();
    ASSERT_TRUE(reread.TryGetGameStageProgression("stage1", record));
    EXPECT_EQ(record.BestScore, 50);
    EXPECT_FALSE(reread.TryGetGameStageProgression("stage2", record));
    // A miss still writes to the record: it comes back carrying the id that was asked for.
    EXPECT_EQ(record.StageID, "stage2");
    EXPECT_FALSE(reread.TryGetGameStageProgression("", record));
    progression.SetGameStageProgression("", 3, 3);
    EXPECT_TRUE(world.Logged("UserDataGameProgressionModel: stageID cannot be null or empty."));

    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read again.
    std::ofstream(folder / "userProgressionLocal") << "{broken";
    reread.SetGameStageProgressionFromLocalData();
    EXPECT_TRUE(reread.TryGetGameStageProgression("stage1", record)) << "a broken file keeps the map";
    std::filesystem::remove_all(folder);
}

TEST(PlayerData, SavedLanguageDefaultsToEnglish) {
    BackendDataTest::World world;
    EXPECT_EQ(UserData::UserDataGameSettingModel::GetLocalSavedLanguage(), "EN");
}

// Members are built in the order they are declared, after the base, so the controller gets
// pointers to a manager and game data that already exist. The event handler captures this, so the
// object has to stay where it was built.
struct LootBoxWorld : SignedInWorld {
    Korvel::Testing::MisbehavingServer server;
    LootBox::LootBoxController loot{&GameData(), &users};
    std::vector<bool> finished;
    LootBoxWorld() {
        Serve(server.Port());
        loot.OnOpenLootBoxFinished.Subscribe(this, [this](bool ok) { finished.push_back(ok); });
    }
};

TEST(LootBoxes, TooLittleCurrencySendsNothing) {
    LootBoxWorld world;
    // 29 gems are too few here while 40 are enough in the next test, so the price lies above 29
    // and at most at 40.
    world.SignIn(R"({"Id": "p1", "Wallet": {"Gem": 29}})");
    EXPECT_FALSE(world.loot.CanOpen("lootbox_premium_gem"));
    EXPECT_FALSE(world.loot.CanOpen("no_such_box"));
    world.loot.Open("lootbox_premium_gem");
    world.loot.Open("");
    // Ten frames give a request that was queued by mistake the time to reach the server before the
    // count is read.
    world.runtime.StepFor(10, 1.0 / 60);
    EXPECT_EQ(world.server.RequestCount(), 0u);
    // An opening that is turned down before sending does not raise the finished event, not even
    // with false.
    EXPECT_TRUE(world.finished.empty());
    EXPECT_TRUE(world.Logged("Loot box: Player doesn't have enough currency to open loot box id - lootbox_premium_gem"));
    EXPECT_TRUE(world.Logged("LootBoxController: Open was called but loot box id is null !!"));
}

TEST(LootBoxes, AnswersReplaceOrKeepTheWallet) {
    struct Case {
        const char* body;
        std::vector<bool> finished;
        int gem;
        int gold;
    };
    // A good answer replaces the whole wallet: 40 gems and 9 gold become 5 gems and, as gold is
    // not listed, 0 gold. A refusal raises false and keeps the wallet. A currency name that cannot
    // be read also keeps the wallet, but raises no event at all, hence the empty list.
    const Case cases[] = {
        {R"({"IsSuccess": true, "Data": {"Wallet": {"Gem": 5},
            "InventoryItems": {"wp_bat_01": {"ItemId": "wp_bat_01", "Type": 7, "Amount": 1}}}})",
         {true}, 5, 0},
        {R"({"IsSuccess": false, "ErrorCode": "3000404"})", {false}, 40, 9},
        {R"({"IsSuccess": true, "Data": {"Wallet": {"Rubies": 5}}})", {}, 40, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // A new world for each case starts with a full wallet and a request count of 0.
        LootBoxWorld world;
        auto& user = world.SignIn(R"({"Id": "p1", "Wallet": {"Gem": 40, "Gold": 9}})");
        world.server.SetBody("api/LootBox/open", c.body);
        world.loot.Open("lootbox_premium_gem");
        // The finished event cannot end the wait because the last case raises none. The count
        // alone would be too early, since the server has seen the request before the answer is
        // handled, so the wait also needs the manager to be idle.
        ASSERT_TRUE(world.StepUntil([&] { return world.server.RequestCount() == 1 && !world.manager->HasRequestInFlight(); }));
        EXPECT_EQ(world.finished, c.finished);
        EXPECT_EQ(user.PlayerWallet->GetPlayerCurrency(CurrencyId::Gem), c.gem);
        EXPECT_EQ(user.PlayerWallet->GetPlayerCurrency(CurrencyId::Gold), c.gold);
        std::vector<UserData::EquipmentBundleInfo> weapons;
        // The player owns no weapon at sign-in, so the list can be filled just by the bat in the
        // successful answer.
        EXPECT_EQ(user.PlayerInventory->TryGetEquipmentBundleInfos(EquipmentSocketTypeEnum::Weapon, weapons),
                  c.finished == std::vector<bool>{true});
        EXPECT_EQ(world.server.Requests()[0].body, "Id=lootbox_premium_gem&PlayerId=p1");
    }
}

}  // namespace
