/*
 * Checks how equipment ids become presets and asset lists, and how changes to a loadout reach the
 * backend. The first tests use DataWorld, a manager over game data alone, and pass loadouts in
 * directly. The EquipmentSaves tests run a whole game with a guest signed in: a change is applied
 * to the user's record first, then sent, and frames must be stepped until the answer arrives. They
 * read the stored loadout back as well, since it can differ from the local record until the answer
 * has been handled.
 */
#include "tests/equipment/ServicesGame.h"

#include <fstream>
#include <sstream>

#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/SkinData.h"
#include "game/players/builder/PlayerBuilder.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "platform/engine/GameObject.h"

namespace {

using namespace EquipmentTest;
using Korvel::Generic::NetworkBackend::PlayerEquipmentData;
using Korvel::Hushling::Avatar::AvatarPartType;
using Korvel::Hushling::Equipment::EquipmentManager;
using Korvel::Hushling::Team::PlayerTeam;
using Socket = Korvel::Hushling::NetworkBackend::EquipmentSocketTypeEnum;
using Id = PlayerEquipmentData::Id;

// Skins of two sets: "five" has five records (three places), "trio" exactly the three worn places, with extras
// on the skins and a special part on the set.
constexpr const char* kSkins = R"({
  "skin_data": {
    "f_hat":   {"id": "f_hat",   "asset_name": "FHat",   "type": "hat",       "skin_set_id": "five", "active": true},
    "f_up":    {"id": "f_up",    "asset_name": "FUp",    "type": "upperbody", "skin_set_id": "five", "active": true},
    "f_low":   {"id": "f_low",   "asset_name": "FLow",   "type": "lowerbody", "skin_set_id": "five", "active": true},
    "f_up2":   {"id": "f_up2",   "asset_name": "FUp2",   "type": "upperbody", "skin_set_id": "five", "active": true},
    "f_low2":  {"id": "f_low2",  "asset_name": "FLow2",  "type": "lowerbody", "skin_set_id": "five", "active": true},
    "t_hat":   {"id": "t_hat",   "asset_name": "THat",   "type": "hat",       "skin_set_id": "trio", "active": true,
                "additional_part": ["HatFeather"]},
    "t_up":    {"id": "t_up",    "asset_name": "TUp",    "type": "upperbody", "skin_set_id": "trio", "active": true,
                "additional_part": ["Cape", "Badge"]},
    "t_low":   {"id": "t_low",   "asset_name": "TLow",   "type": "lowerbody", "skin_set_id": "trio", "active": true,
                "additional_part": ["Tail"]}
  },
  "skin_set_data": {
    "five": {"id": "five", "special_part": ["FiveAura"], "active": true},
    "trio": {"id": "trio", "special_part": ["TrioAura"], "active": true}
  }
})";

// Members are built in order: the runtime and its scope must exist before the game object is
// created, and the manager takes the data component made just before it. Its second argument is
// null, and tests on it use only calls that are handed a loadout or compare presets.
struct DataWorld {
    Korvel::Engine::Runtime runtime{
        nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Hushling::GameData::GameDataManager* data =
        Korvel::Engine::GameObject::Create("GameData")->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
    EquipmentManager manager{data, nullptr};
    DataWorld() {
        std::ifstream in(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json");
        std::stringstream text;
        text << in.rdbuf();
        // The game's data file goes in first and the test skins second; boosters come from the
        // first document and still resolve after the second is parsed. These are EXPECT checks
        // because googletest's fatal ASSERT macros can't be used in a constructor.
        EXPECT_TRUE(data->ParseDocument(text.str()));
        EXPECT_TRUE(data->ParseDocument(kSkins));
    }
};

// Only the three skins and the favourites vary; weapon, boosters and catching effect are fixed, so
// two loadouts never differ in them. An Id may be empty text or nullopt, and both mean nothing is
// worn.
PlayerEquipmentData Loadout(Id hat, Id up, Id low, std::vector<std::string> favorites = {}) {
    return PlayerEquipmentData(Id("wp_bat_01"), std::move(hat), std::move(up), std::move(low), Id("booster_scanner_01"),
                               Id("booster_decoy_01"), Id("ce_default_01"),
                               std::make_shared<std::vector<std::string>>(std::move(favorites)));
}

// Flattens a preset into one line so a single check compares it whole, with "-" where a part or
// team has nothing. With only t_up known it begins "hat=-,upperbody=t_up,lowerbody=-,". Favourites
// have no "-" form, because unknown ones are left out of the preset instead of held as null.
std::string Ids(const Korvel::Hushling::Equipment::EquipmentPreset& preset) {
    std::string text;
    for (const auto& [part, skin] : preset.SkinByParts())
        text += std::string(part->Value()) + "=" + (skin ? skin->ID : "-") + ",";
    for (const auto& [team, booster] : preset.BoosterByTeams())
        text += std::to_string(static_cast<int>(team)) + "=" + (booster ? booster->ID : "-") + ",";
    text += "fav:";
    for (const auto& item : preset.FavoriteEquipments())
        text += item->GetEquipmentId() + ",";
    return text;
}

TEST(EquipmentPresets, ResolveOnlyKnownIdsUnderFixedKeys) {
    DataWorld world;
    struct Case {
        const char* name;
        PlayerEquipmentData data;
        std::string expected;
    };
    // An id must match a record exactly, so "../t_low" resolves to nothing just like
    // "no_such_hat". The part keys stay in the preset even then, which keeps hat, upperbody and
    // lowerbody in each expected text.
    std::vector<Case> cases = {
        {"empty and missing ids give none", Loadout(Id(""), std::nullopt, Id("")),
         "hat=-,upperbody=-,lowerbody=-,1=booster_scanner_01,2=booster_decoy_01,fav:"},
        {"unknown ids give none", Loadout(Id("no_such_hat"), Id("t_up"), Id("../t_low")),
         "hat=-,upperbody=t_up,lowerbody=-,1=booster_scanner_01,2=booster_decoy_01,fav:"},
        {"favourites: unknown skipped, a booster kept",
         Loadout(Id("t_hat"), Id("t_up"), Id("t_low"), {"nothing_01", "booster_decoy_01", ""}),
         "hat=t_hat,upperbody=t_up,lowerbody=t_low,1=booster_scanner_01,2=booster_decoy_01,fav:booster_decoy_01,"},
        // Skins sit under the socket they are worn in, whatever their own type.
        {"skins by socket", Loadout(Id("t_low"), Id("t_hat"), Id("t_up")),
         "hat=t_low,upperbody=t_hat,lowerbody=t_up,1=booster_scanner_01,2=booster_decoy_01,fav:"},
    };
    for (const auto& c : cases) {
        auto preset = world.manager.CreatePreset(c.data);
        ASSERT_NE(preset, nullptr) << c.name;
        EXPECT_EQ(Ids(*preset), c.expected) << c.name;
    }
    // Every call makes a new preset; the one handed out stays as it was.
    auto first = world.manager.CreatePreset(Loadout(Id("t_hat"), Id("t_up"), Id("t_low")));
    // Differs from the first in the hat alone, so the skin comparison must report a difference
    // while the weapon one, with the same bat in both, must not.
    auto second = world.manager.CreatePreset(Loadout(Id("f_hat"), Id("t_up"), Id("t_low")));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetSkin(AvatarPartType::Hat)->ID, "t_hat");
    EXPECT_TRUE(EquipmentManager::IsSkinDifferent(*first, *second));
    EXPECT_FALSE(EquipmentManager::IsWeaponDifferent(*first, *second));
}

TEST(EquipmentPresets, FullSetsAndTheAvatarsAssetLists) {
    DataWorld world;
    struct Case {
        const char* name;
        PlayerEquipmentData data;
        bool full;
        std::vector<std::string> skins;
        std::vector<std::string> extras;
    };
    // The skins column holds asset names, not ids, in the order hat, upper body, lower body; a
    // missing or unknown skin is left out with no gap. Extras follow the same order: with t_low
    // and t_up swapped, "Tail" comes before "Cape" and "Badge". That set is still full, since
    // membership counts and not the socket. A set's special part comes last and only when the set
    // is full, so three skins out of five bring no "FiveAura".
    std::vector<Case> cases = {
        {"three of a set of five", Loadout(Id("f_hat"), Id("f_up"), Id("f_low")), false, {"FHat", "FUp", "FLow"}, {}},
        {"exactly the set's three: special parts after the skins' extras",
         Loadout(Id("t_hat"), Id("t_up"), Id("t_low")),
         true,
         {"THat", "TUp", "TLow"},
         {"HatFeather", "Cape", "Badge", "Tail", "TrioAura"}},
        {"the set's skins in the wrong sockets",
         Loadout(Id("t_hat"), Id("t_low"), Id("t_up")),
         true,
         {"THat", "TLow", "TUp"},
         {"HatFeather", "Tail", "Cape", "Badge", "TrioAura"}},
        {"no hat", Loadout(std::nullopt, Id("t_up"), Id("t_low")), false, {"TUp", "TLow"}, {"Cape", "Badge", "Tail"}},
        {"an unknown hat",
         Loadout(Id("gone"), Id("t_up"), Id("t_low")),
         false,
         {"TUp", "TLow"},
         {"Cape", "Badge", "Tail"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(world.manager.IsEquipFullSkinSet(c.data), c.full) << c.name;
        EXPECT_EQ(world.manager.GetFullSetSkinFromPreset(c.data) != nullptr, c.full) << c.name;
        auto [skins, extras] = world.manager.GetSkinsFromEquipmentPreset(c.data);
        EXPECT_EQ(skins, c.skins) << c.name;
        EXPECT_EQ(extras, c.extras) << c.name;
    }
    // Looks at the worn ids alone: t_low is worn and found, t_up isn't worn although it is a known
    // skin, and the unknown "x" gets in the way of neither.
    EXPECT_TRUE(EquipmentManager::IsPresetHaveSkin("t_low", Loadout(Id("t_hat"), Id("x"), Id("t_low"))));
    EXPECT_FALSE(EquipmentManager::IsPresetHaveSkin("t_up", Loadout(Id("t_hat"), Id("x"), Id("t_low"))));

    // The builder hands the factory what there is, even fewer than three body skins.
    Korvel::Hushling::Character::PlayerBuilder builder(&world.manager);
    auto [parts, additional] = builder.GetSkin(Loadout(std::nullopt, Id("t_up"), Id("t_low")));
    ASSERT_TRUE(parts && additional);
    EXPECT_EQ(*parts, (std::vector<std::string>{"TUp", "TLow"}));
}

TEST(PlayerTeamRules, RolesAndBoosterSockets) {
    using Korvel::Hushling::Character::PlayerTeamHelper;
    using Korvel::Hushling::Team::PlayerRole;
    // The flag outranks the team: with true a seeker becomes a ghost, with false the hider keeps
    // the role of the team.
    EXPECT_EQ(PlayerTeamHelper::GetPlayerRole(PlayerTeam::Seeker, true), PlayerRole::Ghost);
    EXPECT_EQ(PlayerTeamHelper::GetPlayerRole(PlayerTeam::Hider, false), PlayerRole::Hider);
    // No team falls back to the hider's socket, the same choice ChangeBooster shows when it saves
    // for no team.
    EXPECT_EQ(PlayerTeamHelper::GetBoosterSocketType(PlayerTeam::None), Socket::HiderBooster);
    EXPECT_EQ(PlayerTeamHelper::GetBoosterSocketType(PlayerTeam::Hider), Socket::HiderBooster);
    EXPECT_EQ(PlayerTeamHelper::GetBoosterSocketType(PlayerTeam::Seeker), Socket::SeekerBooster);
}

// A signed-in guest of the local backend; its saved loadout read back through the game's request.
class EquipmentSaves : public ::testing::Test {
protected:
    // A fatal failure here keeps googletest from running the test body, so the tests can use the
    // game without checking it again.
    void SetUp() override {
        game = std::make_unique<ServicesGame>(folder.path);
        ASSERT_TRUE(game->started);
        ASSERT_TRUE(game->SignInGuest(kGuest));
    }
    // Asks the backend for the guest's equipment and steps the game until the callback has run, so
    // the result is what was stored, not the local record. A failed or empty answer gives an empty
    // map, and looking up a socket in it yields an empty string.
    std::map<Socket, std::string> Saved() {
        std::map<Socket, std::string> saved;
        bool done = false;
        auto read = std::make_shared<NB::GetEquipmentBackendRequest>(
            kGuest, [&](bool ok, const NB::GetEquipmentBackendRequest::Answer* answer) {
                // Set before the early return, so a failed answer also ends the wait.
                done = true;
                if (!ok || answer == nullptr || !answer->Data)
                    return;
                for (const auto& [number, preset] : answer->Data->EquippedEquipment.EquipmentPresets)
                    if (number == "1")
                        for (const auto& [socket, id] : preset.EquipmentSockets)
                            saved[socket] = id.value_or("");
            });
        read->RequestToBackend();
        EXPECT_TRUE(game->StepUntil([&] { return done; }));
        return saved;
    }
    // Waits for a log line, so the log must be cleared before the change; a line left from an
    // earlier save would end the wait at once.
    bool Answered() {
        return game->StepUntil([&] { return game->log.Contains("Successfully equip equipments from the backend."); });
    }

    static constexpr const char* kGuest = "guest-equipment-1";
    AppTest::TempHome home;
    DataFolder folder;
    std::unique_ptr<ServicesGame> game;
};

TEST_F(EquipmentSaves, EachChangeSavesItsSocketOfPresetOne) {
    ASSERT_TRUE(game->Grant(kGuest, {"wp_pan_01", "ce_confetti_01", "hat_beanie_01", "lower_shorts_01",
                                     "booster_flashbang_01", "booster_bloodlust_01", "booster_secondwind_01"}));
    auto& equipment = game->Equipment();
    struct Case {
        const char* name;
        std::function<void()> change;
        Socket socket;
        std::string id;
    };
    // The hider and no-team rows share a socket but use different ids, so booster_flashbang_01
    // must be replaced by booster_secondwind_01 for the last row to pass.
    std::vector<Case> cases = {
        {"weapon", [&] { equipment.ChangeWeapon("wp_pan_01"); }, Socket::Weapon, "wp_pan_01"},
        {"catching effect", [&] { equipment.ChangeCatchingEffect("ce_confetti_01"); }, Socket::CatchingEffect,
         "ce_confetti_01"},
        {"hat skin", [&] { equipment.ChangeSkin("hat_beanie_01"); }, Socket::Hat, "hat_beanie_01"},
        {"lower-body skin", [&] { equipment.ChangeSkin("lower_shorts_01"); }, Socket::LowerBody, "lower_shorts_01"},
        {"hider booster", [&] { equipment.ChangeBooster("booster_flashbang_01", PlayerTeam::Hider); },
         Socket::HiderBooster, "booster_flashbang_01"},
        {"seeker booster", [&] { equipment.ChangeBooster("booster_bloodlust_01", PlayerTeam::Seeker); },
         Socket::SeekerBooster, "booster_bloodlust_01"},
        {"no team saves the hider's socket",
         [&] { equipment.ChangeBooster("booster_secondwind_01", PlayerTeam::None); }, Socket::HiderBooster,
         "booster_secondwind_01"},
    };
    for (const auto& c : cases) {
        game->log.Clear();
        c.change();
        // Local first: the record already holds the id.
        EXPECT_EQ(game->User()->PlayerEquipmentData.GetEquipmentId(c.socket).value_or(""), c.id) << c.name;
        ASSERT_TRUE(Answered()) << c.name;
        EXPECT_EQ(Saved()[c.socket], c.id) << c.name;
    }
    EXPECT_EQ(game->Equipment().GetMyPreset()->Weapon()->ID, "wp_pan_01");
}

TEST_F(EquipmentSaves, AmountsEmptyIdsAndUnknownSkins) {
    int amount = 0;
    EXPECT_TRUE(game->Equipment().TryGetEquipmentAmount("hat_cap_01", amount));
    EXPECT_EQ(amount, 1);
    // A failed lookup writes -1 over the earlier 1, so amount doesn't keep a stale value.
    EXPECT_FALSE(game->Equipment().TryGetEquipmentAmount("hat_chef_01", amount));
    EXPECT_EQ(amount, -1);
    EXPECT_TRUE(game->Equipment().TryGetEquipmentAmount(Socket::Hat, amount));
    EXPECT_EQ(amount, 1);
    // The socket form looks up the id worn there, so emptying the hat makes the same call fail.
    game->User()->PlayerEquipmentData.SetHatId(std::string());
    EXPECT_FALSE(game->Equipment().TryGetEquipmentAmount(Socket::Hat, amount));
    EXPECT_EQ(amount, -1);

    auto before = Saved();
    game->log.Clear();
    game->Equipment().ChangeWeapon("");
    EXPECT_TRUE(game->log.Contains("equipmentId cannot be null or empty for SetEquippedIdToBackend()."));
    game->Equipment().ChangeSkin("no_such_skin");
    // With no answer to wait for, thirty frames give a wrongly sent save time to reach the backend
    // and be logged.
    game->Frames(30);
    EXPECT_EQ(Saved(), before) << "nothing was sent";
    EXPECT_FALSE(game->log.Contains("Successfully equip"));
}

TEST_F(EquipmentSaves, ARefusedMultiSaveShowsItsCodeAndRestoresTheLoadout) {
    auto& equipment = game->Equipment();
    std::vector<std::string> presets;
    equipment.EquipmentUpdated.Subscribe(this, [&](const auto& preset) {
        presets.push_back(preset->GetSkin(AvatarPartType::Hat) ? preset->GetSkin(AvatarPartType::Hat)->ID : "-");
    });
    std::map<Socket, std::string> sockets{{Socket::Hat, "hat_chef_01"}, {Socket::UpperBody, "upper_chef_01"}};
    std::vector<std::string> favorites;
    equipment.SetEquipments(&sockets, &favorites);
    EXPECT_EQ(game->User()->PlayerEquipmentData.HatId().value_or(""), "hat_chef_01") << "applied locally first";
    ASSERT_TRUE(game->StepUntil([&] { return !game->errors.empty(); }));
    EXPECT_EQ(game->errors, std::vector<std::string>{"9999999"});
    ASSERT_TRUE(game->StepUntil([&] { return game->User()->PlayerEquipmentData.HatId() == Id("hat_cap_01"); }));
    EXPECT_EQ(game->User()->PlayerEquipmentData.UpperBodyId().value_or(""), "upper_tshirt_01");
    // Two sockets changed, yet the subscriber hears one update for the local change and one for
    // the restore.
    EXPECT_EQ(presets, (std::vector<std::string>{"hat_chef_01", "hat_cap_01"}));
    EXPECT_EQ(Saved()[Socket::Hat], "hat_cap_01");

    // A missing dictionary or list does nothing.
    equipment.SetEquipments(nullptr, &favorites);
    equipment.SetEquipments(&sockets, nullptr);
    EXPECT_EQ(presets.size(), 2u);
    // The lambda refers to locals of this test while the manager lives on in the fixture, so it
    // must be removed before the test returns.
    equipment.EquipmentUpdated.Unsubscribe(this);
}

TEST_F(EquipmentSaves, ANewSignInDetachesFromTheOldUserAndDisposeDetachesToo) {
    auto& equipment = game->Equipment();
    int updates = 0;
    equipment.EquipmentUpdated.Subscribe(this, [&](const auto&) { ++updates; });
    auto* first = game->User();
    ASSERT_TRUE(game->SignInGuest(kGuest));
    auto* second = game->User();
    ASSERT_NE(second, nullptr);
    // Signing in raises no update of its own, so this one change must bring the count to exactly
    // 1; a doubled subscription would give 2.
    second->SetWeapon("wp_pan_01");
    EXPECT_EQ(updates, 1) << "the new user's change reaches the manager once";
    EXPECT_EQ(equipment.GetMyPreset()->Weapon()->ID, "wp_pan_01");
    (void)first;
    equipment.EquipmentUpdated.Unsubscribe(this);
    equipment.Dispose();
    second->SetWeapon("wp_bat_01");
    EXPECT_EQ(equipment.GetMyPreset(), nullptr);
    EXPECT_EQ(updates, 1);
}

}  // namespace
