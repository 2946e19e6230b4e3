/*
 * Tests the visual effects of a match character: the aim indicator, the night light, and the
 * pooled effects played for hits, deaths, transformations and catches. Each test builds a World,
 * creates Characters in it from the game's template, triggers them through the animation event
 * handler or directly through the effects controller, and then looks at the resulting scene
 * objects. Pooled effects don't appear within the call that plays them, so tests must run some
 * frames before they look. The log is read as well, to check that bad data is reported once.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/effects/Indicator.h"
#include "game/match/gamedata/CatchingEffectData.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/model/CharacterAnimationEventHandler.h"
#include "game/players/model/CharacterVfxController.h"
#include "game/players/weapons/WeaponType.h"
#include "tests/effects/EffectsWorld.h"

namespace EffectsTest {
namespace {

using Hushling::Character::CharacterAnimationEventHandler;
using Hushling::Character::CharacterVfxController;
using Hushling::Players::PlayerController;
using Hushling::Weapon::WeaponType;

// Builds a loadout with only a weapon and, if named, a catching effect; the other slots stay null.
// Passing std::nullopt leaves the effect itself null, which is a different case from an effect
// whose name isn't in the catalogue.
std::shared_ptr<const Hushling::Equipment::EquipmentPreset> Preset(const WeaponType* type, std::string vfxHit,
                                                                   std::optional<std::string> catchingEffect) {
    auto weapon = std::make_shared<Hushling::GameData::WeaponData>();
    weapon->Type = type;
    weapon->VfxHit = std::move(vfxHit);
    std::shared_ptr<Hushling::GameData::CatchingEffectData> effect;
    if (catchingEffect) {
        effect = std::make_shared<Hushling::GameData::CatchingEffectData>();
        effect->VfxCatchingEffect = *catchingEffect;
    }
    return std::make_shared<Hushling::Equipment::EquipmentPreset>(weapon, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                  effect,
                                                                  std::vector<Hushling::Equipment::EquipmentPreset::FavoriteRef>{});
}

// A match character built from the game's character template and set up without an agent.
struct Character {
    // The raw pointers below belong to components of this object and are valid only while it
    // exists. A test that destroys the object must not use them afterwards.
    Engine::Ref<GameObject> object;
    PlayerController* player = nullptr;
    CharacterVfxController* vfx = nullptr;
    CharacterAnimationEventHandler* events = nullptr;

    Character(World& w, const std::string& id, bool isLocal,
              std::shared_ptr<const Hushling::Equipment::EquipmentPreset> preset = nullptr) {
        // Instantiation is asynchronous, so the World waits for the object before its components
        // are fetched.
        object = w.Await(w.assets.Instantiate("(Player)BasePlayer01"));
        player = object->GetComponent<PlayerController>();
        vfx = object->GetComponent<CharacterVfxController>();
        events = object->GetComponent<CharacterAnimationEventHandler>();
        // The loadout has to be given here to be in place when the player is initialised; the
        // frame at the end runs before a test touches the character.
        if (preset)
            player->SetEquipmentPreset(std::move(preset));
        player->InitWithoutAgent(id, isLocal, w.teams.get());
        w.Frame();
    }
    // The result of Find is used unchecked, so the name must be a child that the template has.
    GameObject* Child(const std::string& name) const { return object->transform().Find(name)->gameObject(); }
    bool LightOn() const { return Child("CharacterLight")->activeSelf(); }
};

TEST(AimIndicatorTest, ShowsOnlyForTheLocalRangedSeekerOrGhostInTheTimedPhases) {
    struct Case {
        const char* name;
        bool local, disabled, hider;
        std::optional<int> state;
        const WeaponType* weapon;
        bool shown;
    };
    const WeaponType* range = &WeaponType::Range;
    // The first row is the plain visible case, and each hidden row changes just one argument of
    // it, so a failure points at the condition that broke. The states 4 to 7 show the indicator;
    // 2, 3, 9 and no state at all hide it.
    const std::vector<Case> cases = {
        {"PlayDay1", true, false, false, 4, range, true},
        {"PreNight1", true, false, false, 5, range, true},
        {"PlayNight1", true, false, false, 6, range, true},
        {"PlayDay2", true, false, false, 7, range, true},
        {"another client's seeker", false, false, false, 4, range, false},
        {"disabled on the template", true, true, false, 4, range, false},
        {"a hider", true, false, true, 4, range, false},
        {"a melee seeker", true, false, false, 4, &WeaponType::Melee, false},
        {"no weapon", true, false, false, 4, nullptr, false},
        {"Start", true, false, false, 2, range, false},
        {"PreDay1", true, false, false, 3, range, false},
        {"Result", true, false, false, 9, range, false},
        {"no gameplay state", true, false, false, std::nullopt, range, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharacterVfxController::IsAimIndicatorVisible(c.local, c.disabled, c.hider, c.state, c.weapon),
                  c.shown)
            << c.name;
}

TEST(AimIndicatorTest, NightAndTheSecondDayKeepTheVisibilityOtherStatesRefresh) {
    World w;
    Character seeker(w, "s", true, Preset(&WeaponType::Range, "vfx_hit_range", std::nullopt));
    auto* indicator = seeker.vfx->aimIndicator.Get();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->PlayerTransform(), &seeker.object->transform());
    // Both values are tried, because a handler that always hid or always showed the indicator
    // would pass with one of them. There is no match here, so reading the rule again would hide
    // it; that it stays shown proves the state left it alone.
    for (bool shown : {true, false})
        for (int state : {5, 6, 7}) {
            seeker.vfx->SetActiveAimIndicator(shown);
            seeker.vfx->OnGameplayStateStarted(state);
            EXPECT_EQ(seeker.vfx->IsAimIndicatorShown(), shown) << "state " << state;
        }
    // Any other state reads the rule again; without a match there is no timed phase, so it hides.
    seeker.vfx->SetActiveAimIndicator(true);
    seeker.vfx->OnGameplayStateStarted(9);
    EXPECT_FALSE(seeker.vfx->IsAimIndicatorShown());
}

TEST(AimIndicatorTest, RespawnAndReviveRefreshItUntilDisposed) {
    World w;
    Character seeker(w, "s", true, Preset(&WeaponType::Range, "vfx_hit_range", std::nullopt));
    auto* rules = seeker.player->InteractionController();
    ASSERT_NE(rules, nullptr);
    // Forced on first, so that the change to hidden proves the handler ran. The same is done
    // before the respawn event.
    seeker.vfx->SetActiveAimIndicator(true);
    rules->ReviveCompleted.Invoke();
    EXPECT_FALSE(seeker.vfx->IsAimIndicatorShown());
    seeker.vfx->SetActiveAimIndicator(true);
    rules->RespawnCompleted.Invoke();
    EXPECT_FALSE(seeker.vfx->IsAimIndicatorShown());

    // After Dispose the indicator can still be set by hand, but the events no longer reach the
    // controller. It therefore stays on, where either event would have hidden it before.
    seeker.vfx->Dispose();
    seeker.vfx->SetActiveAimIndicator(true);
    rules->ReviveCompleted.Invoke();
    rules->RespawnCompleted.Invoke();
    EXPECT_TRUE(seeker.vfx->IsAimIndicatorShown()) << "its handlers were removed";
}

TEST(CharacterLightTest, TheLightFollowsTheEventsOnlyAtNightAndNeverForAGhost) {
    World w;
    Character hider(w, "h", false);
    Character ghost(w, "g", false);
    // The catch comes first and the team is set afterwards, which makes this character the ghost
    // for the last part of the test.
    w.Catch("g");
    ghost.player->SetPlayerTeam();

    // By day nothing turns it on.
    hider.player->SetActiveLightVfx(true);
    for (const char* action : {"TransToCharacter", "Revive"}) {
        hider.events->PlayVfx(action);
        EXPECT_FALSE(hider.LightOn()) << action;
    }
    // At night it is on, off while hit or turned into a prop, on again as it turns back or revives.
    hider.player->SetActiveLightVfx(false);
    // The argument of SetActiveLightVfx tells whether it is day, not whether the light is on: true
    // kept the light off above, and false lights it here.
    EXPECT_TRUE(hider.LightOn());
    struct Step {
        const char* action;
        bool on;
    };
    // The steps run in order on one character, each from the state the last one left. The light
    // flips at every step, so an action that did nothing would be caught.
    for (const Step& step : {Step{"Hit", false}, Step{"Revive", true}, Step{"TransToObject", false},
                             Step{"TransToCharacter", true}}) {
        hider.events->PlayVfx(step.action);
        EXPECT_EQ(hider.LightOn(), step.on) << step.action;
    }
    // A ghost's revive or return to its figure leaves its light off.
    ghost.player->SetActiveLightVfx(false);
    EXPECT_FALSE(ghost.LightOn());
    for (const char* action : {"Revive", "TransToCharacter"}) {
        ghost.events->PlayVfx(action);
        EXPECT_FALSE(ghost.LightOn()) << action;
    }
}

TEST(CharacterEffectsTest, EachEffectPlaysUnderItsContainerOnTheContainersLayer) {
    World w;
    Character hider(w, "h", false);
    // The hit and catching effects take their names from the killer's loadout, not from the
    // character's own. The other three effects are found under the name of their action.
    hider.vfx->SetKillerEquipment(Preset(&WeaponType::Melee, "vfx_hit_melee", "vfx_catch_confetti"));
    // Inside a building the containers draw on the twin layer; the effects take it.
    hider.Child("DeadVfxContainer")->SetLayer(Engine::LayerMask::NameToLayer("Character_IB"));
    struct Case {
        const char* action;
        const char* copy;
        const char* container;
    };
    // Only DeadVfxContainer was moved to another layer, so the cases cover a changed and an
    // unchanged container, and an effect with one fixed layer would fail. The ending of each
    // copy's name marks an instance that is out of its pool.
    for (const Case& c : {Case{"Hit", "vfx_hit_melee(Clone)-rented", "HitVfxContainer"},
                          Case{"Dead", "Dead(Clone)-rented", "DeadVfxContainer"},
                          Case{"TransToObject", "TransToObject(Clone)-rented", "HitVfxContainer"},
                          Case{"TransToCharacter", "TransToCharacter(Clone)-rented", "HitVfxContainer"},
                          Case{"CatchingEffect", "vfx_catch_confetti(Clone)-rented", "DeadVfxContainer"}}) {
        hider.events->PlayVfx(c.action);
        // The effect is not there when PlayVfx returns; these frames give it time to be rented and
        // placed.
        w.Frames(3);
        GameObject* container = hider.Child(c.container);
        auto* copy = container->transform().Find(c.copy);
        // Must stop the test on failure, as the lines below dereference the copy.
        ASSERT_NE(copy, nullptr) << c.action;
        EXPECT_EQ(copy->localPosition(), Vector3::zero) << c.action;
        EXPECT_EQ(copy->gameObject()->layer(), container->layer()) << c.action;
        auto* effect = copy->gameObject()->GetComponent<Effects::VfxPoolObject<>>();
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(effect->IsPlayRoutineRunning()) << c.action;
    }
    // Each returns to its pool once it has finished.
    w.Frames(150);
    for (const char* copy : {"vfx_hit_melee(Clone)-rented", "Dead(Clone)-rented", "TransToObject(Clone)-rented", "TransToCharacter(Clone)-rented",
                             "vfx_catch_confetti(Clone)-rented"})
        EXPECT_EQ(w.Named(copy), 0u) << copy;
}

TEST(CharacterEffectsTest, WithoutAKillerLoadoutOrItsCatchingEffectNothingPlays) {
    World w;
    Character hider(w, "h", false);
    // No killer loadout has been set yet, so neither call has an effect name to play. Later the
    // loadout is present but has no catching effect, which must be just as quiet.
    hider.vfx->PlayHit();
    hider.vfx->PlayCatchingEffect();
    w.Frames(3);
    hider.vfx->SetKillerEquipment(Preset(&WeaponType::Melee, "vfx_hit_melee", std::nullopt));
    hider.vfx->PlayCatchingEffect();
    w.Frames(3);
    // A catching effect that names no catalogued effect (downloaded game data) is logged once.
    hider.vfx->SetKillerEquipment(Preset(&WeaponType::Melee, "", "vfx_catch_missing"));
    // Runs both effects twice, so that a count of one shows the message isn't repeated with every
    // play.
    for (int i = 0; i < 2; ++i) {
        hider.vfx->PlayCatchingEffect();
        hider.vfx->PlayHit();
    }
    w.Frames(3);
    EXPECT_EQ(hider.Child("DeadVfxContainer")->transform().childCount(), 0u);
    EXPECT_EQ(hider.Child("HitVfxContainer")->transform().childCount(), 0u);
    EXPECT_EQ(w.LogCount("vfx_catch_missing"), 1u);
    EXPECT_EQ(w.LogCount("no hit effect"), 1u);
}

TEST(CharacterEffectsTest, AStoppedPlayOrAGoneCharacterRentsNothing) {
    World w;
    Character stopped(w, "h", false);
    Character gone(w, "g", false);
    // No frame passes between play and stop, so the stop arrives while the effect is still waiting
    // to be rented. The destroyed character below tests the same gap: its pending play must end
    // without renting a copy for a container that no longer exists.
    stopped.vfx->PlayDead();
    stopped.vfx->StopDead();
    gone.vfx->PlayTransToObject();
    Engine::Object::Destroy(gone.object.Get());
    w.Frames(10);
    EXPECT_EQ(w.Named("Dead(Clone)-rented"), 0u);
    EXPECT_EQ(w.Named("TransToObject(Clone)-rented"), 0u);
    // The reference turns false once its object is destroyed, although the Character still holds
    // it.
    EXPECT_FALSE(gone.object);
}

TEST(CharacterEventsTest, UnknownActionsAreIgnoredAndLoggedOnceAndUnknownMethodsAreNotClaimed) {
    World w;
    Character hider(w, "h", false);
    // The result tells whether the method name is known, not whether the action is. PlayVfx with
    // "Dance" is claimed and merely ignored, while a method called "Dance" is turned down.
    EXPECT_TRUE(hider.events->ReceiveNamedCall("PlayVfx", "Dance"));
    EXPECT_TRUE(hider.events->ReceiveNamedCall("StopVfx", "Dance"));
    EXPECT_TRUE(hider.events->ReceiveNamedCall("PlayVfx", ""));
    // The unknown action came in through both PlayVfx and StopVfx, yet one line is expected, so
    // the two share the record of what was already reported.
    EXPECT_EQ(w.LogCount("unknown action 'Dance'"), 1u);
    EXPECT_FALSE(hider.events->ReceiveNamedCall("Dance", ""));
    w.Frames(3);
    EXPECT_EQ(hider.Child("HitVfxContainer")->transform().childCount(), 0u);
}

}  // namespace
}  // namespace EffectsTest
