// The match character's model over the game's character template: the body's see-through pulse (told to the
// weapon first), the signs, the warning sign's wait on the shared runner and the layers inside a building.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/match/view/MappingLayer.h"
#include "game/match/view/TransparentObjectController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/model/CharacterModelController.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "tests/effects/EffectsWorld.h"

namespace EffectsTest {
namespace {

using Hushling::Character::CharacterModelController;
using Hushling::Players::PlayerController;
using Hushling::Transparent::TransparentObjectController;
using Korvel::Platform::Render::MeshRenderer;
using Korvel::Platform::Render::ShadowCastingMode;

// A character from the game's template whose body carries one renderer (as a dressed avatar's does) and, for the
// renderer rule, a second body part that is inactive when the model starts.
struct Model {
    // The Ref turns false once the object is destroyed, which the late warning test checks. The
    // raw pointers below give no such sign, so nothing may go through them after that.
    Engine::Ref<GameObject> object;
    PlayerController* player = nullptr;
    CharacterModelController* model = nullptr;
    MeshRenderer* body = nullptr;
    MeshRenderer* hiddenPart = nullptr;

    // Dresses the template before the model's first frame: the body's renderer, the inactive tail
    // and the player's id are all in place when the closing Frame() runs. Switching the tail off
    // after that frame would no longer test a part that is inactive at the start.
    Model(World& w, const std::string& id) {
        object = w.Await(w.assets.Instantiate("(Player)BasePlayer01"));
        player = object->GetComponent<PlayerController>();
        model = object->GetComponent<CharacterModelController>();
        body = Child("Mesh")->AddComponent<MeshRenderer>();
        body->SetSharedMaterial(std::make_shared<Korvel::Platform::Render::Material>("Universal Render Pipeline/Lit"));
        GameObject* part = GameObject::Create("Tail");
        part->transform().SetParent(&object->transform(), false);
        hiddenPart = part->AddComponent<MeshRenderer>();
        hiddenPart->SetSharedMaterial(
            std::make_shared<Korvel::Platform::Render::Material>("Universal Render Pipeline/Lit"));
        part->SetActive(false);
        model->characterModelParts.emplace_back(part);
        // The id should be one from the World's team table ("s", "h" or "g"), since the player is
        // set up against that table.
        player->InitWithoutAgent(id, true, w.teams.get());
        w.Frame();
    }
    GameObject* Child(const std::string& name) const { return object->transform().Find(name)->gameObject(); }
    static float Strength(MeshRenderer* r) {
        return r->materials()[0]->GetFloat(TransparentObjectController::TransparentFXProperty());
    }
    static float DisableAlpha(MeshRenderer* r) {
        return r->materials()[0]->GetFloat(TransparentObjectController::DisableAlphaProperty());
    }
};

TEST(CharacterModelTest, TurningSeeThroughTellsTheWeaponFirstAndFadesOnlyTheBodysActiveParts) {
    World w;
    Model m(w, "h");
    ASSERT_NE(m.model->DropPoint(), nullptr);

    // Each subscriber sees the model as it was: the news comes before the change.
    std::vector<std::pair<bool, bool>> told;
    std::vector<bool> enabledWhenTold;
    // The address of `told` is the subscriber's key, used again to unsubscribe at the end. The
    // lambda holds references to locals that die before the model does, so the subscription must
    // not outlive the test body.
    m.model->TransparentUpdated.Subscribe(&told, [&](bool enable, bool immediate) {
        told.emplace_back(enable, immediate);
        enabledWhenTold.push_back(m.model->IsTransparentFXEnabled());
    });
    // Immediate, so the end values can be read without running a frame: strength 1 and disable
    // alpha 0 when see-through, the reverse when solid.
    m.model->Transparent(true, true);
    EXPECT_TRUE(m.model->IsTransparentFXEnabled());
    EXPECT_FLOAT_EQ(Model::Strength(m.body), 1.0f);
    EXPECT_FLOAT_EQ(Model::DisableAlpha(m.body), 0.0f);
    EXPECT_EQ(m.body->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_EQ(m.hiddenPart->shadowCastingMode, ShadowCastingMode::On) << "a part inactive at the start is not faded";

    m.model->Transparent(false, true);
    EXPECT_FALSE(m.model->IsTransparentFXEnabled());
    EXPECT_FLOAT_EQ(Model::Strength(m.body), 0.0f);
    EXPECT_FLOAT_EQ(Model::DisableAlpha(m.body), 1.0f);
    EXPECT_EQ(m.body->shadowCastingMode, ShadowCastingMode::On);

    // A repeated change is still told (the weapon follows every call), but changes nothing more.
    m.model->Transparent(false, true);
    EXPECT_EQ(told, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, true}}));
    // Each value is the state before its call: false before the turn-on, true before the turn-off,
    // false before the repeat. If the event came after the change, the first two would read true,
    // false.
    EXPECT_EQ(enabledWhenTold, (std::vector<bool>{false, true, false}));
    m.model->TransparentUpdated.Unsubscribe(&told);
}

TEST(CharacterModelTest, TheSignsFollowTheirCallsAndTheWarningSignWaitsItsTimeout) {
    World w;
    Model m(w, "h");
    GameObject* warning = m.Child("WarningSign");
    GameObject* seeker = m.Child("SeekerSign");
    GameObject* ghost = m.Child("GhostSign");
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_FALSE(ghost->activeSelf());

    m.model->ShowSeekerSign(true);
    m.model->ShowGhostSign(true);
    EXPECT_TRUE(seeker->activeSelf());
    EXPECT_TRUE(ghost->activeSelf());
    m.model->ShowGhostSign(false);
    EXPECT_FALSE(ghost->activeSelf());

    // Each row starts from the sign as the row before left it, so rows cannot be reordered or
    // dropped alone. A row without a call only lets time pass, and 0 frames reads the sign right
    // after the call.
    struct Step {
        const char* what;
        bool call, isActive;
        float timeout;
        int frames;  // of 0.1 s each, after the call
        bool shown;
    };
    // The replaced hide was due 0.5 s after its call. 0.3 s pass in its own row and 0.4 s in the
    // next, so at 0.7 s the sign would be gone had the newer show not taken its place. Eight more
    // frames bring the show to 1.2 s, past its own 1 s wait, and the sign is still there.
    const std::vector<Step> steps = {
        {"timeout 0: not at once", true, true, 0.0f, 0, false},
        {"timeout 0: on the next frame", false, false, 0, 1, true},
        {"a hide waits its timeout", true, false, 0.5f, 3, true},
        {"a newer show replaces the waiting hide", true, true, 1.0f, 4, true},
        {"the replaced hide never comes", false, false, 0, 8, true},
        {"a hide after its timeout", true, false, 0.3f, 4, false},
        {"a timeout that is no number counts as 0", true, true, std::nanf(""), 1, true},
    };
    for (const auto& step : steps) {
        if (step.call)
            m.model->SetActiveWarningSign(step.isActive, step.timeout);
        w.Frames(step.frames, 0.1);
        EXPECT_EQ(warning->activeSelf(), step.shown) << step.what;
        EXPECT_EQ(m.model->IsWarningSignShown(), step.shown) << step.what;
    }
}

TEST(CharacterModelTest, AWarningSignDueAfterItsCharacterWentTouchesNothing) {
    World w;
    Model m(w, "h");
    // The sign stands outside the character, so it outlives it and shows whether the late change reached it.
    GameObject* sign = GameObject::Create("OutsideSign");
    sign->SetActive(false);
    m.model->warningSign.Reset(sign);
    // The wait runs on the World's shared runner and not on the character, so destroying the
    // character does not by itself end it. The 60 frames below are one second, well past the 0.5 s
    // asked for here.
    m.model->SetActiveWarningSign(true, 0.5f);
    Engine::Object::Destroy(m.object.Get());
    w.Frame();
    ASSERT_FALSE(m.object) << "the character went";
    w.Frames(60);
    EXPECT_FALSE(sign->activeSelf());
    Engine::Object::Destroy(sign);
}

TEST(CharacterModelTest, InsideABuildingEveryObjectOfTheCharacterDrawsOnItsLayersTwin) {
    World w;
    Model m(w, "s");
    m.model->SetBackupLayer();
    // Pairs an object with its normal layer; the twin has the same name with "_IB" added, so
    // "HidingProp" becomes "HidingProp_IB". Using the list again after leaving shows that each
    // object gets its own layer back and not one shared by all.
    const std::vector<std::pair<std::string, std::string>> objects = {
        {"Mesh", "Character"}, {"HidingObjectContainer", "HidingProp"}, {"WarningSign", "Character"}};
    m.player->SetTriggerBuilding(true, std::string(Hushling::Layer::MappingLayer::BuildingLayer));
    for (const auto& [name, layer] : objects)
        EXPECT_EQ(m.Child(name)->layer(), Engine::LayerMask::NameToLayer(layer + "_IB")) << name;
    m.player->SetTriggerBuilding(false, std::string(Hushling::Layer::MappingLayer::BuildingLayer));
    for (const auto& [name, layer] : objects)
        EXPECT_EQ(m.Child(name)->layer(), Engine::LayerMask::NameToLayer(layer)) << name;
}

}  // namespace
}  // namespace EffectsTest
