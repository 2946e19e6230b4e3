/*
 * Checks the rules of a player's loadout: seven socket ids that may be empty, plus a shared list
 * of favourites. Most tests start from one fixed loadout, change it through an answer, a setter or
 * a copy, and compare the result with a fresh one or with expected ids. The favourites are held by
 * pointer, so the tests separate having the same list object from having equal contents. Equality
 * of loadouts covers the sockets alone, and favourites have a comparison of their own. The pair
 * lookup also needs game data, which its test loads and patches first.
 */
#include <gtest/gtest.h>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/core/utilities/LocalFileManager.h"
#include "game/core/utilities/json/JsonParse.h"
#include "tests/backend_data/BackendDataTestSupport.h"

namespace {

using Korvel::Generic::NetworkBackend::PlayerEquipmentData;
using namespace Korvel::Hushling::NetworkBackend;
using Ids = std::shared_ptr<std::vector<std::string>>;

Ids List(std::vector<std::string> ids) {
    return std::make_shared<std::vector<std::string>>(std::move(ids));
}

// Each socket gets a different id, so two swapped constructor arguments or getters would show up
// as a wrong value.
PlayerEquipmentData Loadout() {
    return PlayerEquipmentData("w", "h", "ub", "lb", "hb", "sb", "ce", List({"f1", "f2"}));
}

// Text that cannot be read throws, so a typing error in a case is reported as such and not as a
// wrong loadout.
EquipEquipmentModel ReadEquipment(const std::string& json) {
    EquipEquipmentModel model;
    std::string error;
    if (!Korvel::Hushling::Json::BackendJson::TryRead(std::string_view(json), model, error))
        throw std::runtime_error(error);
    return model;
}

TEST(PlayerEquipment, SetDataTakesPresetOneAndFavouritesOne) {
    BackendDataTest::World world;
    struct Case {
        const char* name;
        const char* answer;
        const char* weapon;
        const char* hat;
        std::vector<std::string> favorites;
        bool logged;
    };
    // Without preset 1 nothing is taken, not even the favourites list 1 that the answer does have.
    // With preset 1, its sockets are taken although IsEquipped is false, and they are named here
    // rather than numbered. A missing favourites list 1 empties the favourites, while sockets
    // missing from the preset keep their ids.
    const Case cases[] = {
        {"no preset 1", R"({"EquippedEquipment": {"EquipmentPresets": {"2": {"EquipmentSockets": {"0": "x"}}}},
                           "FavoriteEquipments": {"1": ["z"]}})",
         "w", "h", {"f1", "f2"}, true},
        {"a preset with two sockets", R"({"EquippedEquipment": {"EquipmentPresets": {"1": {"IsEquipped": false,
                                         "EquipmentSockets": {"Weapon": "w2", "Hat": "h2"}}}},
                                         "FavoriteEquipments": {"1": ["z"]}})",
         "w2", "h2", {"z"}, false},
        {"no favourites list 1", R"({"EquippedEquipment": {"EquipmentPresets": {"1": {"EquipmentSockets": {}}}},
                                     "FavoriteEquipments": {"2": ["z"]}})",
         "w", "h", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the cases; without clearing it, the message from the first case
        // would still be found in the later ones.
        world.log.Clear();
        auto loadout = Loadout();
        auto model = ReadEquipment(c.answer);
        loadout.SetData(model.EquippedEquipment, model.FavoriteEquipments);
        EXPECT_EQ(loadout.WeaponId(), c.weapon);
        EXPECT_EQ(loadout.HatId(), c.hat);
        EXPECT_EQ(loadout.UpperBodyId(), "ub") << "sockets the preset does not list keep their ids";
        EXPECT_EQ(loadout.CatchingEffectId(), "ce");
        // The list object must exist even when it is empty, as in the last case.
        ASSERT_NE(loadout.FavoriteIdsList(), nullptr);
        EXPECT_EQ(loadout.FavoriteIdsValues(), c.favorites);
        EXPECT_EQ(world.Logged("We require a player to have 1 default equipment preset."), c.logged);
    }
}

TEST(PlayerEquipment, SocketsOutsideTheRangeAreIgnored) {
    // Writing to 7 or -1 changes no socket and reading 7 gives no value, so a number from outside
    // the enum does no harm to the stored ids.
    auto loadout = Loadout();
    loadout.SetData(static_cast<EquipmentSocketTypeEnum>(7), std::string("x"));
    loadout.SetData(static_cast<EquipmentSocketTypeEnum>(-1), std::string("x"));
    EXPECT_TRUE(loadout.Equals(Loadout()));
    EXPECT_FALSE(loadout.GetEquipmentId(static_cast<EquipmentSocketTypeEnum>(7)).has_value());
    EXPECT_EQ(loadout.GetEquipmentId(EquipmentSocketTypeEnum::SeekerBooster), "sb");
}

TEST(PlayerEquipment, DifferencesEqualityAndCopies) {
    auto saved = Loadout();
    // The clone is changed while the original is watched, first through the list and then through
    // the sockets.
    auto working = saved.Clone();
    working.FavoriteIdsList()->push_back("f3");
    EXPECT_EQ(saved.FavoriteIdsValues().size(), 2u) << "a clone has its own favourites list";
    EXPECT_TRUE(saved.Equals(working)) << "favourites are not compared";
    EXPECT_TRUE(saved.IsFavoriteEquipmentsDifferent(working));

    working.SetHatId(std::nullopt);
    working.SetLowerBodyId("lb2");
    std::map<EquipmentSocketTypeEnum, PlayerEquipmentData::Id> different;
    // The map holds the target's values and not the receiver's: LowerBody gives "lb2" where saved
    // has "lb", and the emptied hat is listed with no value. Sockets that agree are left out.
    EXPECT_TRUE(saved.TryGetDifferentSocketsFromTarget(working, different));
    EXPECT_EQ(different, (std::map<EquipmentSocketTypeEnum, PlayerEquipmentData::Id>{
                             {EquipmentSocketTypeEnum::Hat, std::nullopt},
                             {EquipmentSocketTypeEnum::LowerBody, "lb2"}}));
    // The map still holds the two entries from above, so finding it empty shows that it is cleared
    // even when nothing differs.
    EXPECT_FALSE(saved.TryGetDifferentSocketsFromTarget(saved.Clone(), different));
    EXPECT_TRUE(different.empty());

    // The pointer is taken before the copy. CopyFrom changes the contents in place, so anyone who
    // already holds the list sees "f3" as well.
    auto list = saved.FavoriteIdsList();
    saved.CopyFrom(working);
    EXPECT_EQ(saved.FavoriteIdsList(), list) << "CopyFrom keeps the receiver's list object";
    EXPECT_EQ(*list, (std::vector<std::string>{"f1", "f2", "f3"}));
    EXPECT_TRUE(saved.Equals(working));
}

TEST(PlayerEquipment, JsonFormWithConstructorNamesAnyCase) {
    auto loadout = Loadout();
    auto json = loadout.ToJson();
    // The text is compared as a whole, which fixes the member order too.
    EXPECT_EQ(json.dump(), R"({"WeaponId":"w","HatId":"h","UpperBodyId":"ub","LowerBodyId":"lb",)"
                           R"("HiderBoosterId":"hb","SeekerBoosterId":"sb","CatchingEffectId":"ce",)"
                           R"("FavoriteIds":["f1","f2"]})");
    PlayerEquipmentData read;
    std::string error;
    ASSERT_TRUE(PlayerEquipmentData::TryFromJson(json, read, error)) << error;
    EXPECT_TRUE(read.Equals(loadout));
    EXPECT_FALSE(read.IsFavoriteEquipmentsDifferent(loadout));
    // The object being read into still holds the full loadout. Member names match in any case,
    // null leaves the hat empty, and the missing favourites become an empty list instead of
    // keeping f1 and f2.
    ASSERT_TRUE(PlayerEquipmentData::TryFromJson(nlohmann::ordered_json::parse(R"({"WEAPONID": "x", "hatid": null})"),
                                                 read, error));
    EXPECT_EQ(read.WeaponId(), "x");
    EXPECT_FALSE(read.HatId().has_value());
    EXPECT_TRUE(read.FavoriteIdsValues().empty());
    // Refused are a document that is no object, an id that is a number and a favourites member
    // that is no list.
    for (const char* bad : {R"([])", R"({"WeaponId": 3})", R"({"FavoriteIds": "f1"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PlayerEquipmentData::TryFromJson(nlohmann::ordered_json::parse(bad), read, error));
    }
}

TEST(PlayerEquipment, InfoText) {
    // The favourites are not part of the text. Labels are compared letter by letter, and the last
    // line ends with a newline like the others.
    EXPECT_EQ(Loadout().GetInfo(),
              "Weapon = w\nHat = h\nUpperBody = ub\nLowerBody = lb\nHiderBoster = hb\nSeekerBoster = sb\n"
              "CatchingEffect = ce\n");
}

TEST(PlayerEquipment, PairLookupFindsTheSocketHoldingThePair) {
    BackendDataTest::World world;
    auto& gameData = world.GameData();
    nlohmann::ordered_json document;
    std::string error;
    ASSERT_TRUE(Korvel::Hushling::Json::TryParse(
        Korvel::Hushling::LocalFile::LocalFileManager::LoadTextAssetFromResource("hushling-gamedata").value_or(""),
        document, error));
    // The pair is written into the parsed document and loaded again, so the test does not depend
    // on which pairs the data file defines.
    document["weapon_data"]["wp_bat_01"]["unique_pair"] = "hat_cap_01";
    ASSERT_TRUE(gameData.ParseDocument(document.dump()));

    PlayerEquipmentData loadout("wp_bat_01", "hat_cap_01", "ub", {}, {}, {}, {}, List({}));
    std::string paired;
    // Starts on a socket that is not the expected one, so Hat below must have been written by the
    // lookup.
    EquipmentSocketTypeEnum socket = EquipmentSocketTypeEnum::CatchingEffect;
    EXPECT_TRUE(loadout.TryGetPairedWithEquipment(EquipmentSocketTypeEnum::Weapon, paired, socket));
    EXPECT_EQ(paired, "hat_cap_01");
    EXPECT_EQ(socket, EquipmentSocketTypeEnum::Hat);
    EXPECT_FALSE(loadout.TryGetPairedWithEquipment(EquipmentSocketTypeEnum::Hat, paired, socket))
        << "a skin pairs with nothing";
    EXPECT_FALSE(loadout.TryGetPairedWithEquipment(EquipmentSocketTypeEnum::LowerBody, paired, socket))
        << "an empty socket";
    // A failed lookup also writes the socket: it held Hat after the success and is back at Weapon
    // now. Callers have to look at the result before using it.
    EXPECT_EQ(socket, EquipmentSocketTypeEnum::Weapon);
    // The game data still names hat_cap_01 as the pair, but the loadout no longer wears it, and
    // both are needed.
    loadout.SetHatId("hat_other");
    EXPECT_FALSE(loadout.TryGetPairedWithEquipment(EquipmentSocketTypeEnum::Weapon, paired, socket))
        << "the pair is not equipped";
}

}  // namespace
