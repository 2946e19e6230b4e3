/*
 * Checks the game's own weapon data against the templates it names. Each record is looked up
 * through the data manager and equipped on a new character, its parts and its hit box or bullet
 * are examined, and its attack is played until the catch effect appears. One world serves the
 * whole loop, so each round cleans up after itself, and the error log is judged once at the end.
 */
#include <string>
#include <vector>

#include "WeaponsTestWorld.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/collision/BulletCollisionController.h"
#include "game/players/collision/HitBoxCollisionController.h"
#include "game/players/collision/MeleeWeaponCollisionController.h"
#include "game/players/weapons/WeaponAnimationController.h"
#include "game/players/weapons/WeaponModelController.h"
#include "game/players/weapons/WeaponVfxController.h"
#include "platform/engine/TemplateLibrary.h"

namespace {

using namespace WeaponsTest;
using Hushling::Players::BulletCollisionController;
using Hushling::Players::HitBoxCollisionController;

// The game's own weapons, as the built-in game data names them.
TEST(GameWeapons, EveryWeaponOfTheGameDataHasATemplateWithItsPartsAndItsHitBoxOrBullet) {
    World w(HUSHLING_DATA_DIR);
    auto* data = GameObject::Create("data")->AddComponent<Hushling::GameData::GameDataManager>();
    auto text = Engine::ReadTextFile(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json");
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(data->ParseDocument(*text));
    // Parsed a second time as raw JSON to get the ids independently of the manager, so a record
    // that the manager dropped would show up as a null weapon below.
    const auto document = nlohmann::json::parse(*text);
    // Pins the number of records, so adding or removing a weapon in the data means changing this
    // number too.
    ASSERT_EQ(document["weapon_data"].size(), 7u);
    for (const auto& [id, record] : document["weapon_data"].items()) {
        SCOPED_TRACE(id);
        auto weapon = data->GetWeaponInfo(id);
        ASSERT_NE(weapon, nullptr);
        Character seeker = w.MakeCharacter("s", Vector3(0, 0, 0));
        auto preset = std::make_shared<Hushling::Equipment::EquipmentPreset>(
            weapon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            std::vector<Hushling::Equipment::EquipmentPreset::FavoriteRef>{});
        auto copy = w.SetupWeapon(seeker, weapon->WeaponPrefabName(), preset);
        ASSERT_TRUE(copy);
        ASSERT_NE(copy->ModelController(), nullptr);
        ASSERT_NE(copy->AnimationController(), nullptr);
        ASSERT_NE(copy->VfxController(), nullptr);
        auto* vfx = copy->VfxController();
        EXPECT_TRUE(vfx->catchVfxContainer);
        // One kind of effect is enough; a weapon need not have all three.
        EXPECT_TRUE(vfx->catchParticle || vfx->catchVisualEffect || vfx->catchTrailRenderer);
        EXPECT_TRUE(copy->AnimationController()->animator->HasController());
        // Weapon kinds are compared by address, so the record must point to the shared Melee
        // object itself. Anything else is examined as a bullet weapon.
        if (weapon->Type == &WeaponType::Melee) {
            auto* melee = dynamic_cast<Hushling::Players::MeleeWeaponCollisionController*>(
                seeker.collision->GetWeaponCollisionController());
            ASSERT_NE(melee, nullptr);
            ASSERT_NE(melee->HitBox(), nullptr);
            EXPECT_EQ(melee->HitBox()->targetTag, "Player");
            EXPECT_EQ(melee->HitBox()->blockingTag, (std::vector<std::string>{"Obstacle"}));
        } else {
            auto bullet = w.Await(w.assets.LoadComponent<BulletCollisionController<>>(weapon->Hitbox));
            ASSERT_TRUE(bullet);
            ASSERT_TRUE(bullet->rigidBody);
            EXPECT_FALSE(bullet->rigidBody->useGravity);
            // A force F applied for one fixed step changes the speed by F * step / mass. With the
            // mass equal to the step, that is F itself: a force of 14 gives 14 m/s. Changing the
            // fixed step without the mass would change bullet speeds.
            EXPECT_FLOAT_EQ(bullet->rigidBody->mass, static_cast<float>(w.runtime.Clock().fixedDeltaTime));
            EXPECT_EQ(bullet->colliderHelper->tags, (std::vector<std::string>{"Player", "Obstacle"}));
        }
        // The attack clip's catch event shows the effect.
        copy->AnimationController()->PlayAttack();
        // Stops at the first frame that shows the effect, since the clip may hide it again later.
        bool shown = false;
        for (int i = 0; i < 60 && !shown; ++i) {
            w.Frame();
            shown = vfx->catchVfxContainer->activeSelf();
        }
        EXPECT_TRUE(shown);
        // The weapon is disposed of while its character still exists, and a frame runs before the
        // next round creates another character named "s".
        copy->Dispose();
        Engine::Object::Destroy(seeker.object);
        w.Frame();
    }
    EXPECT_FALSE(w.log.Count(Engine::LogSeverity::Error) > 0) << "no template field failed to resolve";
}

}  // namespace
