// Two game clients in one room of the loopback room service on one manual clock: the seeker (client 0, the master)
// and a hider. By day the hider turns into its prop, which shows at the transform clip's event on both clients
// while the transform effect plays and goes back to its pool. At night its light stays off while it is a prop and
// comes on as it turns back; then the seeker catches it, and on both clients the death clip is the one the seeker's
// weapon names, the hit, catching and death effects play under their containers and the light goes off for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/match/gamedata/CatchingEffectData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/match/rules/HidingPropController.h"
#include "game/match/view/TransparentObjectController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/actions/StatusController.h"
#include "game/players/animation/AnimationClipOverrides.h"
#include "game/players/animation/AnimationLoader.h"
#include "game/players/animation/CharacterAnimationController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputController.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/model/CharacterVfxController.h"
#include "game/players/weapons/WeaponController.h"
#include "platform/animation/AnimationClip.h"
#include "platform/engine/GameObject.h"
#include "tests/gameplay/RoomGame.h"
#include "tests/gameplay/StageTestSupport.h"
#include "tests/scenarios/RoomPlayers.h"

namespace {

using namespace GameplayTest;
using Korvel::Engine::Quaternion;
using Korvel::Engine::Vector3;
using Players::PlayerController;

// A first day long enough for the transform, a long night for the rest; everyone carries the bat and the default
// catching effect.
constexpr const char* kPropMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0,
                "max_hiding_object_choice": 3,
                "default_equipment": ["hat_cap_01", "upper_tshirt_01", "lower_jeans_01", "wp_bat_01", "ce_default_01",
                                      "booster_scanner_01", "booster_decoy_01"]},
  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 8, "phase_pre_night1": 1,
                            "phase_play_night1": 60, "phase_play_day2": 2, "phase_transition": 1}
})";

// When, on one client, each effect copy was seen under one of the hider's effect containers, and when the prop
// first showed.
struct Seen {
    std::map<std::string, long> firstUnder;  // "container/effect" -> first frame
    std::map<std::string, long> lastUnder;   // "container/effect" -> last frame
    long propShown = -1;
    long transStarted = -1;  // to the prop
};

bool LightOn(RoomGame& g, int i, const std::string& playerId) {
    bool on = false;
    g.As(i, [&] {
        auto* vfx = CopyOf(g, i, playerId)->VfxController();
        on = vfx->characterLight && vfx->characterLight->activeSelf();
    });
    return on;
}

void Watch(RoomGame& g, int i, const std::string& hider, Seen& seen) {
    g.As(i, [&] {
        PlayerController* copy = CopyOf(g, i, hider);
        if (copy == nullptr)
            return;
        auto* vfx = copy->VfxController();
        for (const auto* container : {vfx->hitVfxContainer.Get(), vfx->deadVfxContainer.Get()}) {
            if (container == nullptr)
                continue;
            for (size_t k = 0; k < container->transform().childCount(); ++k) {
                Korvel::Engine::GameObject* effect = container->transform().GetChild(k)->gameObject();
                if (!effect->activeSelf())
                    continue;
                std::string name = effect->name();
                if (const size_t clone = name.find("(Clone)"); clone != std::string::npos)
                    name.erase(clone);
                const std::string key = container->name() + "/" + name;
                seen.firstUnder.try_emplace(key, g.frame);
                seen.lastUnder[key] = g.frame;
            }
        }
        if (seen.propShown < 0 && copy->ModelController()->IsHidingObjectShown())
            seen.propShown = g.frame;
        if (seen.transStarted < 0 &&
            copy->ActionStateController()->CurrentStateType() == static_cast<int>(GameInput::ActionInputType::Trans) &&
            copy->InteractionController()->IsTransToHidingObject())
            seen.transStarted = g.frame;
    });
}

// Whether the effect named `name` ("container/effect") was seen and is no longer under its container.
bool PlayedAndReturned(const Seen& seen, const std::string& name, long now) {
    auto last = seen.lastUnder.find(name);
    return last != seen.lastUnder.end() && last->second < now;
}

std::string Listed(const Seen& seen) {
    std::string out;
    for (const auto& [name, frame] : seen.firstUnder)
        out += name + "@" + std::to_string(frame) + " ";
    return out;
}

TEST(EffectsScenario, ThePropTheLightAndTheCatchsEffectsAndDeathClipShowAlikeOnBothClients) {
    RoomGame g(2, kPropMatch);
    // Signed in, the match's stage choice reaches the fixed stage with its day cycle.
    for (int i = 0; i < 2; ++i)
        g.As(i, [&] { SignIn(RoomGame::Root(), g.peers[i]->id); });
    ASSERT_TRUE(g.StartMatch({"player1"}, {"player2"}, "stage1"));
    const std::string seeker = g.peers[0]->id, hider = g.peers[1]->id;
    std::vector<Seen> seen(2);
    auto run = [&](const std::function<bool()>& done, double seconds) {
        return g.RunUntil(
            [&] {
                for (int i = 0; i < 2; ++i)
                    Watch(g, i, hider, seen[i]);
                return done();
            },
            seconds);
    };

    // The master closes the choice as PreDay1 ends: the hider takes its first offer and its prop loads everywhere.
    ASSERT_TRUE(run([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }); }, 40));
    ASSERT_TRUE(run(
        [&] {
            return g.All([&](int i) {
                bool ready = false;
                g.As(i, [&] {
                    PlayerController* copy = CopyOf(g, i, hider);
                    ready = copy->ModelController()->IsHidingObjectExist() && copy->IsInteractAble() &&
                            CopyOf(g, i, seeker)->CollisionController()->IsHitboxCreateCompleted();
                });
                return ready;
            });
        },
        8));
    g.Frames(30);
    for (int i = 0; i < 2; ++i)
        seen[i] = Seen{};

    // The hider turns into its prop from its own client, as the transform button sends it.
    g.As(1, [&] { SharedContext::Get<GameInput::InputController>()->Trans(hider, true, true); });
    ASSERT_TRUE(run([&] { return seen[0].propShown >= 0 && seen[1].propShown >= 0; }, 5));
    ASSERT_TRUE(run(
        [&] {
            return PlayedAndReturned(seen[0], "HitVfxContainer/TransToObject", g.frame) &&
                   PlayedAndReturned(seen[1], "HitVfxContainer/TransToObject", g.frame);
        },
        5))
        << Listed(seen[0]) << "/ " << Listed(seen[1]);
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(seen[i].transStarted, 0) << "client " << i;
        // The clip's ToObject event comes a while into the clip, after its effect started, and well before the
        // action's own end (its one-second timeout).
        EXPECT_GT(seen[i].propShown, seen[i].transStarted + 10) << "client " << i;
        EXPECT_LT(seen[i].propShown, seen[i].transStarted + 45) << "client " << i;
        EXPECT_LT(seen[i].firstUnder["HitVfxContainer/TransToObject"], seen[i].propShown) << "client " << i;
        g.As(i, [&] {
            auto* model = CopyOf(g, i, hider)->ModelController();
            EXPECT_TRUE(model->IsHidingObjectShown()) << "client " << i;
            EXPECT_FALSE(model->IsCharacterShown()) << "client " << i;
            ASSERT_NE(model->HidingObject()->transparent.Get(), nullptr);
            EXPECT_EQ(model->HidingObject()->transparent->IsTransparentable(), i != 1)
                << "client " << i << ": the prop is the local player's own on its owner only";
        });
    }

    // The night's choice gives the hider its next prop, turning it back into its body first; then every light is
    // on. Turning into the prop puts its light off by the clip's event, turning back puts it on again while the
    // other transform effect plays.
    auto idle = [&] {
        return g.All([&](int i) {
            bool ready = false;
            g.As(i, [&] { ready = CopyOf(g, i, hider)->IsInteractAble() && !CopyOf(g, i, hider)->IsTransToHidingObject(); });
            return ready;
        });
    };
    ASSERT_TRUE(run([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayNight1; }) && idle(); },
                    20));
    g.Frames(3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(LightOn(g, i, seeker)) << "client " << i;
        EXPECT_TRUE(LightOn(g, i, hider)) << "client " << i;
    }
    struct Turn {
        bool toProp;
        const char* effect;
        bool light;
    };
    for (const Turn& turn : {Turn{true, "HitVfxContainer/TransToObject", false},
                             Turn{false, "HitVfxContainer/TransToCharacter", true}}) {
        for (int i = 0; i < 2; ++i)
            seen[i].lastUnder.erase(turn.effect);
        g.As(1, [&] { SharedContext::Get<GameInput::InputController>()->Trans(hider, turn.toProp, turn.toProp); });
        ASSERT_TRUE(run(
            [&] {
                return PlayedAndReturned(seen[0], turn.effect, g.frame) &&
                       PlayedAndReturned(seen[1], turn.effect, g.frame) && g.All([&](int i) {
                           bool done = false;
                           g.As(i, [&] {
                               done = CopyOf(g, i, hider)->IsInteractAble() &&
                                      CopyOf(g, i, hider)->IsTransToHidingObject() == turn.toProp;
                           });
                           return done;
                       });
            },
            5))
            << turn.effect << ": " << Listed(seen[0]) << "/ " << Listed(seen[1]);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(LightOn(g, i, hider), turn.light) << turn.effect << ", client " << i;
            g.As(i, [&] {
                EXPECT_EQ(CopyOf(g, i, hider)->ModelController()->IsHidingObjectShown(), turn.toProp)
                    << turn.effect << ", client " << i;
            });
        }
    }

    // The signed-in test players own no catching effect: the seeker's loadout gets the default one on both
    // clients, as its spawn data would carry it.
    for (int i = 0; i < 2; ++i)
        g.As(i, [&] {
            PlayerController* s = CopyOf(g, i, seeker);
            auto loadout = std::make_shared<Equipment::EquipmentPreset>(*s->EquipmentPreset());
            loadout->SetCatchingEffect(
                SharedContext::Get<GameData::GameDataManager>()->GetCatchingEffectData("ce_default_01"));
            s->SetEquipmentPreset(loadout);
        });

    // The seeker swings at the hider in front of it, high above the stage where nothing stands between them.
    const Vector3 origin(0, 60, 0);
    g.As(0, [&] { CopyOf(g, 0, seeker)->SetPositionAndRotation(origin, Quaternion::identity); });
    g.As(1, [&] {
        CopyOf(g, 1, hider)->SetPositionAndRotation(origin + Vector3(-0.2f, 0, 1.0f), Quaternion::identity);
    });
    ASSERT_TRUE(run(
        [&] {
            return g.All([&](int i) {
                bool near = false;
                g.As(i, [&] {
                    near = Vector3::Distance(CopyOf(g, i, hider)->Position(), origin + Vector3(-0.2f, 0, 1.0f)) <
                               0.01f &&
                           Vector3::Distance(CopyOf(g, i, seeker)->Position(), origin) < 0.01f;
                });
                return near;
            });
        },
        3));
    g.Frames(3);
    g.As(0, [&] { SharedContext::Get<GameInput::InputController>()->Catch(seeker); });
    // The swing's hit box opens after the weapon's delay in real time: each frame leaves it a millisecond.
    ASSERT_TRUE(run(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return g.All([&](int i) {
                bool ghost = false;
                g.As(i, [&] { ghost = CopyOf(g, i, hider)->IsGhost(); });
                return ghost;
            });
        },
        10));

    std::string hitEffect, catchingEffect, deadPath;
    g.As(0, [&] {
        const auto& loadout = CopyOf(g, 0, seeker)->EquipmentPreset();
        ASSERT_NE(loadout, nullptr);
        ASSERT_NE(loadout->Weapon(), nullptr);
        ASSERT_NE(loadout->CatchingEffect(), nullptr);
        hitEffect = loadout->Weapon()->VfxHitPath();
        catchingEffect = loadout->CatchingEffect()->VfxCatchingEffect;
        deadPath = loadout->Weapon()->AnimationDeadPath();
    });
    auto leaf = [](const std::string& address) { return address.substr(address.rfind('/') + 1); };
    ASSERT_TRUE(run(
        [&] {
            for (int i = 0; i < 2; ++i)
                for (const std::string& name :
                     {"HitVfxContainer/" + leaf(hitEffect), "DeadVfxContainer/" + leaf(catchingEffect),
                      std::string("DeadVfxContainer/Dead")})
                    if (!PlayedAndReturned(seen[i], name, g.frame))
                        return false;
            return true;
        },
        10))
        << Listed(seen[0]) << "/ " << Listed(seen[1]);
    for (int i = 0; i < 2; ++i) {
        // The death clip's events play the hit effect first, then the catching effect, then the death effect.
        EXPECT_LT(seen[i].firstUnder["HitVfxContainer/" + leaf(hitEffect)],
                  seen[i].firstUnder["DeadVfxContainer/" + leaf(catchingEffect)])
            << "client " << i;
        EXPECT_LT(seen[i].firstUnder["DeadVfxContainer/" + leaf(catchingEffect)],
                  seen[i].firstUnder["DeadVfxContainer/Dead"])
            << "client " << i;
        g.As(i, [&] {
            auto* animation = CopyOf(g, i, hider)->AnimationController();
            const auto paths = animation->Loader()->CachedPaths();
            EXPECT_NE(std::find(paths.begin(), paths.end(), deadPath), paths.end())
                << "client " << i << ": the seeker weapon's death clip was loaded";
            auto clip = animation->ClipOverrides()->Get("Dead");
            ASSERT_NE(clip, nullptr) << "client " << i;
            EXPECT_EQ(clip->name, "Dead") << "client " << i;
        });
    }
    // The hit's event put the light off, and a ghost's never comes back.
    g.Frames(120);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(LightOn(g, i, hider)) << "client " << i;
        EXPECT_TRUE(LightOn(g, i, seeker)) << "client " << i;
        EXPECT_TRUE(g.peers[i]->errors.empty()) << "client " << i;
    }
}

}  // namespace
