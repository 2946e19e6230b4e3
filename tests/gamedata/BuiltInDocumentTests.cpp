/*
 * Checks the game data document and the localization file in the data directory against each other
 * and against the rules the game relies on. The fixture loads the document through the real
 * manager for each test, so the checks see records after parsing and not raw JSON. The tests then
 * follow references between tables, such as equipment names to texts or loot boxes to rates, and
 * replay the draws of a match. A failure here generally means that an edit to the data left a
 * reference, a number or a count out of step.
 */
#include <gtest/gtest.h>

#include <set>

#include "GameDataTestSupport.h"

namespace {

using namespace Korvel::Hushling;
using namespace Korvel::Hushling::GameData;
using GameDataTest::World;
using Korvel::Engine::LogSeverity;

// The world must be declared before the data, since the reference is to the manager that the world
// loads and owns. Each test gets a fresh pair.
struct BuiltIn : ::testing::Test {
    World world;
    GameDataManager& data =
        world.Load(GameDataTest::ReadFile(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json"));
};

TEST_F(BuiltIn, LoadsEveryElementWithoutAnError) {
    EXPECT_EQ(world.log.Count(LogSeverity::Error), 0u);
    EXPECT_FALSE(world.Logged("Error parsing data"));
    // The file is parsed a second time as plain JSON because an element missing from the document
    // is no error to the manager: its slot simply keeps what it held, and the log stays clean.
    const auto document =
        nlohmann::json::parse(GameDataTest::ReadFile(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json"));
    for (std::string_view element : GameDataDocument::ElementNames())
        EXPECT_TRUE(document.contains(std::string(element))) << element;
    EXPECT_EQ(data.GetGameConfig().LastStarterTutorialId, "starter_tutorial");
}

TEST_F(BuiltIn, EveryLocalizationKeyItNamesExistsInEnglishAndThai) {
    std::vector<std::string> keys;
    // A record may leave a text key empty, which means there is nothing to look up; it is not
    // reported as missing.
    auto add = [&keys](const std::string& key) {
        if (!key.empty())
            keys.push_back(key);
    };
    // The tables are reached through pointers, so this walk takes it for granted that each one
    // named here was in the document.
    const GameDataDocument& d = data.Document();
    for (const auto& [id, r] : *d.weaponData)
        add(r.Name);
    for (const auto& [id, r] : *d.skinData)
        add(r.Name);
    for (const auto& [id, r] : *d.skinSetData)
        add(r.Name);
    for (const auto& [id, r] : *d.catchingEffectData)
        add(r.Name);
    for (const auto& [id, r] : *d.boosterData)
        add(r.Name);
    for (const auto& [id, r] : *d.hidingObjectData)
        add(r.Name);
    for (const auto& [id, r] : *d.errorCodeInfos) {
        add(r.LocalizationTitleKey);
        add(r.LocalizationMessageKey);
    }
    for (const auto& [id, r] : *d.lootBoxCampaignData) {
        add(r.LocalizationNameKey);
        add(r.LocalizationDescriptionKey);
    }
    for (const auto& [id, r] : *d.loadingFactData) {
        add(r.LocalizationTitleKey);
        add(r.LocalizationInfoKey);
    }
    for (const auto& [id, r] : *d.tutorialDialogData)
        add(r.LocalizationKey);
    // Guards the loop below, which would pass without checking anything if the tables came out
    // empty.
    ASSERT_GT(keys.size(), 100u);

    const auto localization =
        nlohmann::json::parse(GameDataTest::ReadFile(std::string(HUSHLING_DATA_DIR) + "/localizations.json"));
    // Keys are looked up without their group, so the groups are flattened into one map. A key
    // found in two groups fails here, because emplace keeps the first text and would hide the
    // second.
    std::map<std::string, nlohmann::json> texts;
    for (const auto& [group, members] : localization.items()) {
        for (const auto& [key, languages] : members.items())
            EXPECT_TRUE(texts.emplace(key, languages).second) << "key in two groups: " << key;
    }
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        auto found = texts.find(key);
        // An assertion and not an expectation, because the iterator is followed right after it.
        ASSERT_NE(found, texts.end());
        for (const char* language : {"EN", "TH"}) {
            ASSERT_TRUE(found->second.contains(language)) << language;
            EXPECT_FALSE(found->second[language].get<std::string>().empty()) << language;
        }
    }
}

TEST_F(BuiltIn, TheErrorTableHoldsEveryCodeTheGameShows) {
    // This list is kept by hand, separately from the data: a code left out of it is not checked,
    // and one added to it must have a record with both texts.
    const char* codes[] = {"9999999", "1000000", "1000001", "1000002", "1000003", "1000004", "1000005", "1000006",
                           "1000007", "1000101", "2000101", "2000102", "2000103", "2000104", "2000105", "2000201",
                           "2000202", "2000203", "2000204", "2000205", "2000206", "2000207", "2000208", "2000209",
                           "2000210", "2000211", "2000212", "2000213", "2000214", "2000230", "2000301", "2000403",
                           "2000404", "3000404", "3000001", "3000002", "3000003", "3000004", "4000101", "4000102",
                           "4000201", "4000202", "4000203", "4000301", "4000302", "4000303", "4000304", "4000401",
                           "4000402", "4000403", "4000404", "4000405", "4000406", "4000407", "4000408", "4000501",
                           "4000502", "4000503", "4000504", "4000505", "4000601", "4000701"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        std::shared_ptr<const ErrorCodeData> info;
        ASSERT_TRUE(data.TryGetErrorCodeInfo(code, info));
        EXPECT_EQ(info->ErrorCode, code);
        // The two parts must join to the full code, so a record for 2000101 with a part copied
        // from another code fails. Where the code is split is not checked.
        EXPECT_EQ(info->Module + info->Code, code);
        EXPECT_FALSE(info->LocalizationTitleKey.empty());
        EXPECT_FALSE(info->LocalizationMessageKey.empty());
    }
}

TEST_F(BuiltIn, TheRulesAndCataloguesFitTogether) {
    const GameConfig& game = data.GetGameConfig();
    // The smallest room must hold its seekers and at least one other player: with 1 seeker, no
    // fewer than 2 players. The next line asks the same of the largest room.
    EXPECT_GE(game.MinPlayerPerRoom, game.MinSeekerPerRoom + 1);
    EXPECT_LE(game.MaxSeekerPerRoom, game.MaxPlayerPerRoom - 1);
    EXPECT_GT(data.GetVerifyPhotonPropertyTimeout(), 0.0f);
    EXPECT_GT(data.GetRoomSyncAliveTimeInterval(), 0.0f);
    // The exact size means that a phase added to or dropped from the table has to be matched here;
    // the loop then rejects a phase that lasts no time.
    EXPECT_EQ(data.GetGameplayPhaseDuration().size(), 5u);
    for (const auto& [state, seconds] : data.GetGameplayPhaseDuration())
        EXPECT_GT(seconds, 0) << state;
    EXPECT_GT(data.GetScoreConfig().divideScoreValue, 0);
    EXPECT_GT(data.GetWeaponConfigByType(&Weapon::WeaponType::Range).Speed, 0.0f);

    // Every socket's default item exists, is active and fits the socket.
    for (auto socket : NetworkBackend::kAllEquipmentSocketTypes) {
        std::shared_ptr<const IEquipmentData> item;
        ASSERT_TRUE(data.TryGetDefaultEquipmentData(socket, item)) << static_cast<int>(socket);
        // Needed on top of the lookup, which would also succeed for a default item made for some
        // other socket.
        EXPECT_EQ(item->GetSocketType(), socket);
    }
    // The five booster kinds, each with a role, a positive duration and uses.
    std::set<std::string_view> kinds;
    for (const auto& [id, booster] : *data.Document().boosterData) {
        // These two stop the test when null, because the type is dereferenced at the end of the
        // loop.
        ASSERT_NE(booster.Type, nullptr) << id;
        ASSERT_NE(booster.Role, nullptr) << id;
        // Comparing two truth values checks both directions: a seeker team with another role
        // fails, and so does a seeker role with another team.
        EXPECT_EQ(booster.PlayerTeam() == Team::PlayerTeam::Seeker, booster.Role == &Team::RoleType::Seeker) << id;
        EXPECT_GT(booster.Duration, 0.0f) << id;
        EXPECT_GT(booster.UseLimit, 0) << id;
        kinds.insert(booster.Type->Value());
    }
    // Equality of sets rejects a missing kind and an unknown sixth one, while several boosters of
    // the same kind count once.
    EXPECT_EQ(kinds, (std::set<std::string_view>{"scanner", "decoy", "flashbang", "bloodlust", "secondwind"}));
    // Records name known enumeration members, pairs and sets that exist.
    std::shared_ptr<const IEquipmentData> paired;
    for (const auto& [id, weapon] : *data.Document().weaponData) {
        // These fields point to enumeration members, so a null one means that the record named no
        // known member.
        EXPECT_TRUE(weapon.Type && weapon.Rarity && weapon.SfxHit) << id;
        // An empty pair id is a weapon without a partner; one that is filled in must lead to
        // existing equipment.
        EXPECT_TRUE(weapon.UniquePairId.empty() || data.TryGetEquipmentData(weapon.UniquePairId, paired)) << id;
    }
    for (const auto& [id, effect] : *data.Document().catchingEffectData)
        EXPECT_TRUE(effect.Rarity && effect.SfxCatchingEffect) << id;
    for (const auto& [id, skin] : *data.Document().skinData) {
        EXPECT_TRUE(skin.Type && skin.Rarity) << id;
        EXPECT_TRUE(skin.SkinSetId.empty() || data.GetSkinSetById(skin.SkinSetId)) << id;
    }
}

// Replays the tightest course of a match to prove that the pool is large enough. If a draw needs
// as many candidates as it offers, an offer of 3 with at least one reroll needs 7 objects: in the
// second preparation 6 are left after the pick, and the 3 just shown are barred from the reroll.
TEST_F(BuiltIn, EveryHidingObjectOfferAndRerollOfAMatchCanBeMade) {
    // A match offers at both preparations, each offer avoiding the previous one, and a pick leaves the pool.
    const int32_t offer = data.GetGameConfig().MaxHidingObjectChoice;
    ASSERT_GT(offer, 0);
    std::vector<std::string> pool = data.GetKeysOfHidingObjectData();
    std::vector<std::string> previous;
    std::vector<std::shared_ptr<const HidingObjectData>> choices;
    const size_t rerolls = data.GetRerollHidingObejctData().size();
    for (int preparation = 0; preparation < 2; ++preparation) {
        // The bound is inclusive because the first offer comes before the rerolls: two rerolls
        // make three draws.
        for (size_t draw = 0; draw <= rerolls; ++draw) {
            std::vector<std::string> candidates;
            for (const auto& id : pool) {
                if (std::find(previous.begin(), previous.end(), id) == previous.end())
                    candidates.push_back(id);
            }
            ASSERT_TRUE(data.TryDrawHidingObjectChoices(candidates, offer, choices));
            // Only the latest offer is barred, so an object shown two draws ago may come back.
            previous.clear();
            for (const auto& choice : choices)
                previous.push_back(choice->ID);
        }
        // Takes the first object of the last offer as the player's pick. It is sure to be in the
        // pool, since the candidates were drawn from there. The offer itself is kept, so the first
        // draw of the second preparation still avoids it.
        pool.erase(std::find(pool.begin(), pool.end(), previous.front()));
    }
    // Rerolls are numbered from 1 without a gap, each with a price in a known currency.
    for (int32_t number = 1; number <= static_cast<int32_t>(rerolls); ++number) {
        std::shared_ptr<const RerollHidingObjectData> cost;
        ASSERT_TRUE(data.TryGetRerollCost(number, cost));
        EXPECT_NE(cost->PurchaseCurrencyID, nullptr);
        EXPECT_GT(cost->Cost, 0);
    }
}

TEST_F(BuiltIn, TutorialSetsCoverTheStarterTutorialAndNameTheirDialogs) {
    const char* tutorialIds[] = {"tut-fe-01", "tut-bm-01", "tut-bm-02", "tut-ht-01", "tut-ht-02",
                                 "tut-ht-03", "tut-ht-04", "tut-ht-05", "tut-ht-06", "tut-hb-01",
                                 "tut-hb-02", "tut-se-01", "tut-sa-01", "tut-sa-02", "tut-gi-01",
                                 "tut-gi-02", "tut-gt-01", "tut-gt-02", "tut-gt-03", "starter_tutorial"};
    for (const char* id : tutorialIds) {
        SCOPED_TRACE(id);
        auto dialogs = data.GetTutorialDialogs(id);
        // An unknown id gives no value at all, which is told apart from a known set with no
        // dialogs in it.
        ASSERT_TRUE(dialogs.has_value());
        EXPECT_FALSE(dialogs->empty());
        for (const auto& dialog : *dialogs)
            EXPECT_TRUE(data.Document().tutorialDialogData->Contains(dialog)) << dialog;
    }
    // Since the loop has shown that its dialogs exist, equal sizes mean that the starter set
    // covers the whole table, provided it lists none of them twice.
    EXPECT_EQ(data.GetTutorialDialogs("starter_tutorial")->size(), data.Document().tutorialDialogData->size());
}

TEST_F(BuiltIn, LootBoxesReferToTheirCampaignsRatesAndBoxes) {
    for (const auto& [id, price] : data.GetAllLootBoxPriceData()) {
        EXPECT_TRUE(data.GetAllLootBoxCampaignData().Contains(price.CampaignID)) << id;
        // Despite its name, this field is a key into the rate table and not a number.
        EXPECT_TRUE(data.GetAllLootBoxRateData().Contains(price.Rate)) << id;
        EXPECT_NE(price.CurrencyID, nullptr) << id;
        for (const auto& box : price.LootBoxes) {
            std::shared_ptr<const LootBoxData> found;
            EXPECT_TRUE(data.TryGetLootBoxData(box, found)) << box;
        }
    }
    for (const auto& [id, box] : data.GetAllLootBoxData()) {
        EXPECT_TRUE(data.GetAllLootBoxRateData().Contains(box.RateID)) << id;
        // Walks the bands in their listed order: each must begin where the one before ended, and
        // the last must end at 100. Bands of 0 to 60, 60 to 90 and 90 to 100 pass; a gap, an
        // overlap or a box without bands fails.
        int32_t covered = 0;
        for (const auto& band : box.Gacha) {
            EXPECT_EQ(band.MinRate, covered) << id;
            covered = band.Rate;
        }
        EXPECT_EQ(covered, 100) << id;
    }
    for (const auto& [id, campaign] : data.GetAllLootBoxCampaignData()) {
        for (const auto& reward : campaign.Rewards) {
            std::shared_ptr<const IEquipmentData> item;
            // Rewards are equipment ids of any catalogue, so the lookup is the general one and not
            // that of skins or weapons.
            EXPECT_TRUE(data.TryGetEquipmentData(reward, item)) << reward;
        }
    }
    EXPECT_FALSE(data.GetAllActiveLoadingFactData().empty());
    // Position 0 means that the address starts with this prefix; finding it further in would not
    // do.
    EXPECT_EQ(data.GetUrl("terms_url_th")->rfind("https://", 0), 0u);
    EXPECT_FALSE(data.GetSupportEmail().empty());
}

}  // namespace
