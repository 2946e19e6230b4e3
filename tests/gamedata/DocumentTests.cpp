/*
 * Checks how a game data document is read into the manager's slots and what queries answer
 * afterwards. Each top-level element is applied to its own slot, so a bad one is logged and
 * skipped while an absent one leaves its slot alone; a present one replaces its slot as a whole.
 * The tests load one document after another into the same world to see what is kept, replaced or
 * rebuilt. The last test lays mock-up data over a remote document, which needs the mock-up in
 * place before the manager is initialized and loads.
 */
#include <gtest/gtest.h>

#include "GameDataTestSupport.h"
#include "game/core/utilities/json/JsonCodec.h"

namespace {

using namespace Korvel::Hushling;
using namespace Korvel::Hushling::GameData;
using GameDataTest::World;

// A first document with values that differ from the defaults, so that later checks can tell a slot
// that was kept from one that was reset.
const char* kBase = R"({"game_info": {"max_player_per_room": 8, "last_starter_tutorial_id": "first"},
                        "score_config": {"seeker_win_point": 11}})";

TEST(GameDataDocument, ABadElementIsLoggedWithItsSlotAndSkippedWhileTheOthersLoad) {
    // The element is the raw text of one member, name and value, to be spliced into a document.
    // The slot is the name the manager logs for it, which is not the element's name in the JSON.
    struct Case {
        const char* name;
        const char* element;
        const char* slot;
    };
    const Case cases[] = {
        {"null", R"("game_info": null)", "gameConfig"},
        {"a number", R"("game_info": 42)", "gameConfig"},
        {"a member of the wrong type", R"("game_info": {"max_player_per_room": "eight"})", "gameConfig"},
        {"an integer out of range", R"("game_info": {"max_player_per_room": 3000000000})", "gameConfig"},
        {"a string holding no JSON", R"("game_info": "{not json")", "gameConfig"},
        {"a string holding null", R"("game_info": "null")", "gameConfig"},
        {"a list that is an object", R"("bad_words": {"a": 1})", "allBadWords"},
        {"an integer key that is no number", R"("reroll_cost": {"one": {"cost": 5}})", "rerollHidingObjectData"},
        {"a record in a table that is no object", R"("weapon_data": {"w": 3})", "weaponData"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.Load(kBase);
        // Clears what the base document logged, so that the message found below must come from the
        // second one.
        world.log.Clear();
        // The bad element goes into the middle, with good ones on both sides, to show that reading
        // neither stops at it nor undoes what came before.
        std::string document =
            std::string(R"({"action_config": {"catch_timeout": 2}, )") + c.element +
            R"(, "weapon_config": {"melee_damage": 3}, "loading_facts": {"1": {"id": 1, "is_active": true}}})";
        // Parsing still reports success: false is kept for text that is no JSON object at all, as
        // a later test shows.
        ASSERT_TRUE(world.manager->ParseDocument(document));
        EXPECT_TRUE(world.Logged("Error parsing data: " + std::string(c.slot)));
        // The bad slot keeps what it held; elements before and after it are applied.
        EXPECT_EQ(world.manager->GetGameConfig().MaxPlayerPerRoom, 8);
        // The 8 and the 11 can only come from the base document, as this one holds no score
        // configuration and no usable player limit; the 2 and the 3 below come from this one.
        EXPECT_EQ(world.manager->GetScoreConfig().SeekerWinPoint, 11);
        EXPECT_EQ(world.manager->GetActionConfigData().CatchTimeout, 2.0f);
        EXPECT_EQ(world.manager->GetWeaponConfigByType(&Weapon::WeaponType::Melee).Damage, 3.0f);
        EXPECT_EQ(world.manager->GetAllActiveLoadingFactData().size(), 1u);
    }
}

TEST(GameDataDocument, AnElementHeldAsJsonTextInAStringReadsLikeTheElementItself) {
    const std::string records = GameDataTest::TestDocument("records.json");
    // The ordered variant keeps members in the order of the file, where the plain one would sort
    // them by name. Table order is part of what is compared.
    auto parsed = nlohmann::ordered_json::parse(records);
    nlohmann::ordered_json wrapped = nlohmann::ordered_json::object();
    // dump() gives a string, so the assignment stores the element's JSON text as a string value,
    // quoted and escaped once more when the whole is written out.
    for (auto it = parsed.begin(); it != parsed.end(); ++it)
        wrapped[it.key()] = it->dump();

    World plain;
    World asText;
    plain.Load(records);
    asText.Load(wrapped.dump());
    EXPECT_FALSE(asText.Logged("Error parsing data"));
    // Makes sure that the test document leaves no element out, so that each of them has gone
    // through the string form.
    for (std::string_view element : GameDataDocument::ElementNames())
        EXPECT_TRUE(parsed.contains(std::string(element))) << element;

    // Writing both documents back element by element gives the same text.
    auto same = [](const auto& a, const auto& b) {
        std::string left, right, error;
        // Handles empty slots before either is dereferenced: two of them are the same, one alone
        // is a difference.
        if (!a || !b)
            return a == nullptr && b == nullptr;
        // A failed write counts as a difference; comparing the texts alone could take two failed
        // writes for equal.
        return Json::GameDataJson::TryWrite(*a, left, error) && Json::GameDataJson::TryWrite(*b, right, error) &&
               left == right;
    };
    const GameDataDocument& x = plain.manager->Document();
    const GameDataDocument& y = asText.manager->Document();
    EXPECT_TRUE(same(x.gameConfig, y.gameConfig));
    EXPECT_TRUE(same(x.gameplayPhaseConfig, y.gameplayPhaseConfig));
    EXPECT_TRUE(same(x.weaponData, y.weaponData));
    EXPECT_TRUE(same(x.skinData, y.skinData));
    EXPECT_TRUE(same(x.rerollHidingObjectData, y.rerollHidingObjectData));
    EXPECT_TRUE(same(x.allBadWords, y.allBadWords));
    EXPECT_TRUE(same(x.lootBoxData, y.lootBoxData));
    EXPECT_TRUE(same(x.loadingFactData, y.loadingFactData));
    EXPECT_EQ(y.weaponData->Find("wp_melee")->Damage, 1.5f);  // the post-read step ran too
}

TEST(GameDataDocument, TextThatIsNoJsonObjectChangesNothing) {
    // The text as a whole must be one complete object: nothing at all, an array, a string, an
    // unclosed object and an object with text after it are all turned down, although the last two
    // begin like a good document.
    for (const char* text : {"", "[1, 2]", "\"game_info\"", "{\"game_info\": {}", "{} trailing"}) {
        SCOPED_TRACE(text);
        World world;
        world.Load(kBase);
        EXPECT_FALSE(world.manager->ParseDocument(text));
        EXPECT_TRUE(world.log.Contains(Korvel::Engine::LogSeverity::Error, "not a JSON object"));
        EXPECT_EQ(world.manager->GetGameConfig().LastStarterTutorialId, "first");
    }
}

TEST(GameDataDocument, WeaponsNeedAWeaponConfigurationAppliedBeforeThem) {
    World world;
    // Neither this document nor the manager holds a weapon configuration yet, so the whole weapon
    // element fails and its record is not kept in part.
    world.Load(R"({"weapon_data": {"w": {"id": "w", "type": "range"}}})");
    EXPECT_TRUE(world.Logged("Error parsing data: weaponData"));
    EXPECT_EQ(world.manager->GetWeaponInfo("w"), nullptr);

    // In one document the configuration is applied first whatever the member order; a later document's weapons use
    // the configuration already held.
    world.Load(R"({"weapon_data": {"w": {"id": "w", "type": "range"}}, "weapon_config": {"range_speed": 9}})");
    EXPECT_EQ(world.manager->GetWeaponInfo("w")->Speed, 9.0f);
    // The speed of 9 was not in this document; it is taken from the configuration that the
    // previous one left in place.
    world.Load(R"({"weapon_data": {"v": {"id": "v", "type": "range"}}})");
    EXPECT_EQ(world.manager->GetWeaponInfo("v")->Speed, 9.0f);
}

TEST(GameDataDocument, TablesAndQueriesKeepTheDocumentOrder) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    // Not in alphabetical order on purpose: a table that sorted its keys would put ho_a first. The
    // numeric keys below, 2 before 1 and 7 before 5, show the same for integers.
    EXPECT_EQ(data.GetKeysOfHidingObjectData(), (std::vector<std::string>{"ho_b", "ho_a", "ho_d"}));
    std::vector<std::string> activeIds;
    for (const auto& [id, record] : data.GetHidingObjectData())
        activeIds.push_back(id);
    EXPECT_EQ(activeIds, data.GetKeysOfHidingObjectData());

    std::vector<int32_t> rolls;
    for (const auto& [number, cost] : data.GetRerollHidingObejctData())
        rolls.push_back(number);
    EXPECT_EQ(rolls, (std::vector<int32_t>{2, 1}));

    std::vector<int32_t> facts;
    for (const auto& [id, fact] : data.GetAllActiveLoadingFactData())
        facts.push_back(id);
    EXPECT_EQ(facts, (std::vector<int32_t>{7, 5}));

    std::vector<std::string> weapons;
    for (const auto& weapon : data.GetAllWeapon())
        weapons.push_back(weapon->ID);
    EXPECT_EQ(weapons, (std::vector<std::string>{"wp_melee", "wp_odd"}));  // wp_range is inactive

    std::vector<std::string> inSet;
    for (const auto& skin : data.GetAllSkinsInSet("set_a"))
        inSet.push_back(skin->ID);
    EXPECT_EQ(inSet, (std::vector<std::string>{"hat_a", "upper_a"}));  // hat_b is inactive
    // Parts are matched exactly: the skin found for HatAcc does not turn up under Hat.
    EXPECT_EQ(data.GetSkinByAvatarPart(&Avatar::AvatarPartType::HatAcc).size(), 1u);
    EXPECT_TRUE(data.GetSkinByAvatarPart(&Avatar::AvatarPartType::Hat).empty());
    // The set query can answer with no value, as it does before any document, so this is asserted
    // before the size is read.
    ASSERT_TRUE(data.GetAllSkinSet().has_value());
    EXPECT_EQ(data.GetAllSkinSet()->size(), 1u);

    // Positions count within each catalogue: skins, weapons, catching effects, boosters; inactive ones included.
    const auto numbers = data.GetAllEquipmentsToOrderNumber();
    // Copied into a vector of pairs so that the comparison covers the order of the entries as well
    // as their numbers.
    std::vector<std::pair<std::string, int32_t>> order(numbers.begin(), numbers.end());
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int32_t>>{{"hat_a", 0},
                                                                   {"upper_a", 1},
                                                                   {"lower_a", 2},
                                                                   {"hat_b", 3},
                                                                   {"wp_melee", 0},
                                                                   {"wp_range", 1},
                                                                   {"wp_odd", 2},
                                                                   {"ce_a", 0},
                                                                   {"ce_b", 1},
                                                                   {"bo_seek", 0},
                                                                   {"bo_hide", 1}}));
}

TEST(GameDataDocument, AReloadReplacesThePresentElementsAndLeavesHeldRecordsIntact) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    // Holds shared ownership of one record, so that its table can be replaced underneath it.
    auto held = data.GetWeaponInfo("wp_melee");
    data.ParseDocument(R"({"weapon_data": {"wp_new": {"id": "wp_new", "type": "melee"}},
                           "game_info": {"max_player_per_room": 5}})");
    EXPECT_EQ(data.GetWeaponInfo("wp_melee"), nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->AssetName, "Bat01");  // still readable after its table was replaced
    // A replaced record is read anew: members it does not name take their defaults, not the old values.
    EXPECT_EQ(data.GetGameConfig().MaxPlayerPerRoom, 5);
    EXPECT_EQ(data.GetGameConfig().LastStarterTutorialId, "");
    EXPECT_EQ(data.GetSkinById("hat_a")->AssetName, "Cap01");  // skin_data was absent: kept
}

TEST(GameDataDocument, BeforeAnyDocumentQueriesAnswerDefaultsAndEmptyTables) {
    World world;
    const GameDataManager& data = *world.manager;
    EXPECT_EQ(data.GetGameConfig().MaxFavoriteEquipmentCount, 4);
    EXPECT_TRUE(data.GetAllWeapon().empty());
    // No value here means that no set table has been loaded, whereas the weapon query above
    // answers the same situation with an empty list.
    EXPECT_FALSE(data.GetAllSkinSet().has_value());
    EXPECT_TRUE(data.GetGameplayPhaseDuration().empty());
    EXPECT_EQ(data.GetWeaponInfo("x"), nullptr);
    EXPECT_FALSE(data.VerifyName("someone"));  // the longest name is 0 until a configuration says otherwise
    EXPECT_TRUE(world.Logged("Length problem"));
}

TEST(GameDataDocument, TheMockupOverlayFillsTypedFieldsFromTheirHolders) {
    // This world is given the test data directory because the remote configuration below is
    // obtained by name instead of being passed in as text.
    World world(GameDataTest::TestDataDirectory());
    auto* remote = world.RemoteConfig("records");
    // Its members start out unset, and only those filled in below take the place of the
    // document's.
    GameDataMockup mockup;
    mockup.weaponConfig = WeaponConfig{};
    mockup.weaponConfig->RangeDamage = 4;
    WeaponData weapon;
    weapon.ID = "mock_wp";
    // Only the holder fields are set here. Rarity, Type and SfxHit stay empty, so the checks
    // further down prove that the overlay copies them across.
    weapon.RaritySerializable = &Item::ItemRarity::Epic;
    weapon.TypeSerializable = &Weapon::WeaponType::Range;
    weapon.SfxHitSerializable = &Sound::SoundID::SFX_WeaponLongRange_Hit;
    mockup.weaponData = std::vector<WeaponData>{weapon};
    BoosterData booster;
    booster.ID = "mock_bo";
    booster.TypeSerializable = &Booster::BoosterType::Scanner;
    booster.RoleTypeSerializable = &Team::RoleType::Seeker;
    booster.TeamSerializable = Team::PlayerTeam::Seeker;
    mockup.boosterData = std::vector<BoosterData>{booster};
    SkinData first, second;
    // Two records under one id, of which the second has an asset name, so that the result shows
    // which one was kept.
    first.ID = second.ID = "mock_skin";
    second.AssetName = "Later";
    second.TypeSerializable = &Avatar::AvatarPartType::Tail;
    mockup.skinData = std::vector<SkinData>{first, second};
    mockup.gameplayPhaseConfig = GameplayPhaseConfig{};
    mockup.gameplayPhaseConfig->PlayDay2 = 77;
    // The mock-up and the flag that forces its use are set before Init and the load, so that they
    // are there when the document is applied.
    world.manager->SetMockupData(mockup);
    world.manager->isForceUsingMockupData = true;
    world.manager->Init(remote);
    // Raises the fetch event by hand, after Init has been given the remote object. Together with
    // the load that follows, this has to leave the manager initialized.
    remote->OnFetchConfigStarted.Invoke();
    world.manager->LoadRemoteGameConfig();
    ASSERT_TRUE(world.manager->IsInitialized());

    auto mockWeapon = world.manager->GetWeaponInfo("mock_wp");
    ASSERT_NE(mockWeapon, nullptr);
    EXPECT_TRUE(mockWeapon->IsActive);
    EXPECT_EQ(mockWeapon->Rarity, &Item::ItemRarity::Epic);
    EXPECT_EQ(mockWeapon->SfxHit, &Sound::SoundID::SFX_WeaponLongRange_Hit);
    EXPECT_EQ(mockWeapon->Damage, 4.0f);                           // the mock-up weapon configuration, applied first
    EXPECT_EQ(mockWeapon->AssetName, "mock_wp");                   // an empty asset name becomes the id
    EXPECT_EQ(world.manager->GetWeaponInfo("wp_melee"), nullptr);  // the document's table is replaced
    auto mockBooster = world.manager->GetBoosterData("mock_bo");
    EXPECT_EQ(mockBooster->PlayerTeam(), Team::PlayerTeam::Seeker);
    // The socket is not set in the mock-up; it follows from the booster's being one for seekers.
    EXPECT_EQ(mockBooster->GetSocketType(), NetworkBackend::EquipmentSocketTypeEnum::SeekerBooster);
    // The later record of an id wins; an empty name becomes the id.
    EXPECT_EQ(world.manager->GetSkinById("mock_skin")->AssetName, "Later");
    EXPECT_EQ(world.manager->GetSkinById("mock_skin")->Name, "mock_skin");
    // The overlay replaces the skin table as a whole instead of merging into it, so the document's
    // own skins are gone.
    EXPECT_EQ(world.manager->GetSkinById("hat_a"), nullptr);
    EXPECT_EQ(world.manager->GetGameplayPhaseDuration(7), 77.0f);  // its duration table rebuilt
    // Sets the overlay does not hold keep the document's values.
    EXPECT_EQ(world.manager->GetGameConfig().LastStarterTutorialId, "tut_last");
}

}  // namespace
