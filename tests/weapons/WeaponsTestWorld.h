#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/match/rules/TeamController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/weapons/IActionStartedNotifier.h"
#include "game/players/weapons/ITransparentNotifier.h"
#include "game/players/weapons/WeaponController.h"
#include "game/players/weapons/WeaponType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"

namespace WeaponsTest {

namespace Engine = Korvel::Engine;
namespace Hushling = Korvel::Hushling;
using Engine::GameObject;
using Engine::Vector3;
using Hushling::Players::CharacterCollisionController;
using Hushling::Weapon::WeaponController;
using Hushling::Weapon::WeaponType;

// The game's player component on a character without an agent.
using FixturePlayer = Hushling::Players::PlayerController;

// The character's model and animation as far as its weapon sees them.
class FixtureCharacterModel final : public Engine::Component, public Hushling::Weapon::ITransparentNotifier {
public:
    Engine::Event<bool, bool> TransparentUpdated;
    Engine::Event<bool, bool>& TransparentUpdatedEvent() override { return TransparentUpdated; }
};
class FixtureCharacterAnimation final : public Engine::Component, public Hushling::Weapon::IActionStartedNotifier {
public:
    Engine::Event<int> PlayActionStarted;
    Engine::Event<int>& PlayActionStartedEvent() override { return PlayActionStarted; }
};

// A character as the game's template builds it: tagged "Player" with a capsule, its player, model, animation and
// collision controller, and the weapon container, the fire point (0.6 m ahead, outside the capsule) and the
// component container.
struct Character {
    GameObject* object = nullptr;
    FixturePlayer* player = nullptr;
    CharacterCollisionController* collision = nullptr;
    FixtureCharacterModel* model = nullptr;
    FixtureCharacterAnimation* animation = nullptr;
    GameObject* weaponContainer = nullptr;
    GameObject* firePoint = nullptr;
    GameObject* componentContainer = nullptr;
    Engine::Ref<WeaponController> weapon;
};

// A runtime over the fixture data (or the game's) on a manual clock, with the asset manager the game registers
// and a team table: "s" and "t" seekers, "h", "r" and "q" hiders.
struct World {
    std::unique_ptr<Hushling::Team::TeamController> teams;  // outlives the players the runtime destroys
    Engine::Runtime runtime;
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime);
    Korvel::AssetManagement::AssetManager assets{std::make_unique<Korvel::AssetManagement::AddressableService>()};
    Korvel::Utilities::SharedContext::Registration registration =
        Korvel::Utilities::SharedContext::Register<Korvel::AssetManagement::AssetManager>(&assets);

    explicit World(const char* data = HUSHLING_WEAPON_FIXTURES);

    void Frame(double dt = 1.0 / 60) { runtime.StepFor(1, dt); }
    void Frames(int n, double dt = 1.0 / 60) { runtime.StepFor(n, dt); }
    // Steps frames of `dt` until `seconds` have passed.
    void Run(double seconds, double dt = 1.0 / 60);
    template <class T>
    T Await(Engine::Task<T> task) {
        for (int i = 0; i < 240 && !task.IsCompleted(); ++i)
            Frame();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }

    Character MakeCharacter(const std::string& id, const Vector3& at, float yaw = 0);
    // A plain collider: a wall, a crate.
    GameObject* Box(const std::string& name, const Vector3& at, const Vector3& size, const std::string& tag = "Untagged");
    static std::shared_ptr<const Hushling::Equipment::EquipmentPreset> Preset(
        const WeaponType* type, const std::string& hitbox, float delay = 0.3f, float timeout = 0.8f,
        float speed = 14.0f, const std::string& id = "wp_test");
    // A copy of the weapon template in the character's weapon container, bound to the character as the player's
    // weapon setup binds it (hit box first).
    Engine::Ref<WeaponController> SetupWeapon(Character& character, const std::string& address,
                                              std::shared_ptr<const Hushling::Equipment::EquipmentPreset> preset);
    bool Logged(const std::string& text) const { return log.Contains(text); }
    // The objects of the runtime but the template object the asset provider keeps while a load is cached (named
    // as the template; its pooled copies carry "-rented" or "-free").
    size_t LiveObjectCount(const std::string& cachedTemplate) const;
    size_t LiveNamed(const std::string& name) const;
};

}  // namespace WeaponsTest
