/*
 * Runs the game with its services twice over one data folder and, after each step, compares what
 * the main menu's figure wears with a fixed expected look. LookOf reduces the figure to plain name
 * lists, so the checks compare strings and a mismatch prints readably. The order of the runs
 * matters: the second expects the outfit that the first one saved, and then tries a save that is
 * refused.
 */
#include "tests/equipment/ServicesGame.h"

#include "game/players/avatar/AvatarAdditionalPart.h"
#include "game/players/avatar/AvatarSkeleton.h"
#include "platform/render/Material.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace {

using namespace EquipmentTest;
using Korvel::Hushling::Avatar::AvatarSkeleton;
using Socket = Korvel::Hushling::NetworkBackend::EquipmentSocketTypeEnum;
using List = std::vector<std::string>;

// What the main menu's figure wears: its renderer's materials (one per part) and its extras, in order.
struct Look {
    List parts;
    List extras;
    // Order and length count as well as names: the same extras in another order make a different
    // look.
    friend bool operator==(const Look&, const Look&) = default;
};
// GoogleTest prints a Look through this when a comparison fails: kDefault reads "Cap01 TShirt01
// Jeans01 | ", with nothing after the bar because it has no extras.
std::ostream& operator<<(std::ostream& out, const Look& look) {
    for (const auto& p : look.parts)
        out << p << " ";
    out << "| ";
    for (const auto& e : look.extras)
        out << e << " ";
    return out;
}
// A null figure, or one without a skeleton, gives an empty Look. That equals neither expected
// look, so the caller's check fails instead of dereferencing null.
Look LookOf(Korvel::Hushling::Character::PlayerShowcaseController* figure) {
    Look look;
    auto* skeleton = figure != nullptr ? figure->gameObject()->GetComponent<AvatarSkeleton>() : nullptr;
    if (skeleton == nullptr)
        return look;
    if (auto* renderer = skeleton->MeshContainer()->GetComponent<Korvel::Platform::Render::SkinnedMeshRenderer>())
        for (const auto& material : renderer->sharedMaterials())
            look.parts.push_back(material->name);
    // An empty entry is kept as "-", so it still counts in the comparison and the extras after it
    // keep their positions.
    for (const auto& extra : skeleton->AdditionalParts())
        look.extras.push_back(extra ? extra->gameObject()->name() : "-");
    return look;
}

const Look kDefault{{"Cap01", "TShirt01", "Jeans01"}, {}};
const Look kExplorer{{"ExplorerHat01", "ExplorerJacket01", "ExplorerPants01"}, {"Backpack01", "ExplorerCompass01"}};

// A new guest sees the default loadout on the main menu's figure, dresses in the explorer set (saved and shown),
// sees it again on a second run, and gets a refused save of an item it does not own undone.
TEST(MainMenuCharacterScenario, TheFigureWearsTheSavedLoadoutAcrossRuns) {
    constexpr const char* kGuest = "guest-main-menu-1";
    AppTest::TempHome home;
    // Declared outside both blocks so that the folder outlives the first game, which is destroyed
    // before the second opens the same path.
    DataFolder folder;
    {
        ServicesGame game(folder.path);
        ASSERT_TRUE(game.started);
        ASSERT_TRUE(game.SignInGuest(kGuest));
        ASSERT_TRUE(game.EnterMainMenu());
        auto* figure = game.Figure();
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->gameObject()->name(), "MainMenuCharacter");
        EXPECT_EQ(LookOf(figure), kDefault);
        Korvel::Engine::Ref<Korvel::Hushling::Character::PlayerShowcaseController> first(figure);

        ASSERT_TRUE(game.Grant(kGuest, {"hat_explorer_01", "upper_explorer_01", "lower_explorer_01"}));
        std::map<Socket, std::string> explorer{{Socket::Hat, "hat_explorer_01"},
                                               {Socket::UpperBody, "upper_explorer_01"},
                                               {Socket::LowerBody, "lower_explorer_01"}};
        std::vector<std::string> favorites{"hat_explorer_01"};
        // Cleared so that the wait below can only be met by a success message logged from here on.
        game.log.Clear();
        game.Equipment().SetEquipments(&explorer, &favorites);
        ASSERT_TRUE(
            game.StepUntil([&] { return game.log.Contains("Successfully equip equipments from the backend."); }));
        // Back on the main page, the figure is re-dressed, not rebuilt.
        game.MainPage()->EnterMain();
        figure = game.Figure();
        EXPECT_EQ(figure, first.Get());
        EXPECT_EQ(LookOf(figure), kExplorer);
        EXPECT_TRUE(game.errors.empty());
    }
    {
        ServicesGame game(folder.path);
        ASSERT_TRUE(game.started);
        ASSERT_TRUE(game.SignInGuest(kGuest));
        ASSERT_TRUE(game.EnterMainMenu());
        EXPECT_EQ(LookOf(game.Figure()), kExplorer) << "the second run shows what the first one saved";

        // This run grants nothing, and the first granted only the explorer items, so the guest
        // doesn't own this hat.
        std::map<Socket, std::string> chef{{Socket::Hat, "hat_chef_01"}};
        std::vector<std::string> favorites;
        game.Equipment().SetEquipments(&chef, &favorites);
        ASSERT_TRUE(game.StepUntil([&] { return !game.errors.empty(); }));
        EXPECT_EQ(game.errors, List{"9999999"});
        // The error alone doesn't show that the loadout is back, so the user data is awaited too
        // before the page is entered again and the figure read.
        ASSERT_TRUE(game.StepUntil(
            [&] { return game.User()->PlayerEquipmentData.HatId() == std::optional<std::string>("hat_explorer_01"); }));
        game.MainPage()->EnterMain();
        EXPECT_EQ(LookOf(game.Figure()), kExplorer) << "the previous loadout comes back";
        EXPECT_FALSE(game.log.Contains(Korvel::Engine::LogSeverity::Error, "AvatarFactory"));
    }
}

}  // namespace
