/*
 * Builds the small world the weapon tests play in: two teams, characters put together component by
 * component, plain box colliders and weapon presets. A test makes a character and a preset, then
 * passes both to SetupWeapon, which prepares the character's collision controller before it loads
 * the weapon and binds it to the player. That loading steps the runtime, so game time passes
 * during setup. The objects made here belong to the runtime; a Character only points at them.
 */
#include "WeaponsTestWorld.h"

namespace WeaponsTest {

using Hushling::Team::PlayerTeam;

World::World(const char* data)
    : teams(std::make_unique<Hushling::Team::TeamController>(nullptr, nullptr)),
      runtime(nullptr, Engine::RuntimeOptions{.dataDirectory = data, .echoLog = false}) {
    // The keys are player ids, to be matched by the id given to MakeCharacter; an id outside this
    // table gets no team here.
    Hushling::Team::PlayerTeamTable start;
    start.Set("s", PlayerTeam::Seeker);
    start.Set("t", PlayerTeam::Seeker);
    start.Set("h", PlayerTeam::Hider);
    start.Set("r", PlayerTeam::Hider);
    start.Set("q", PlayerTeam::Hider);
    teams->AssignTeam(start, std::nullopt);
}

void World::Run(double seconds, double dt) {
    // Adding 0.5 rounds to the nearest frame, so a quotient that lands just under a whole number
    // loses none: 0.3 s at 1/60 gives 18 even if the division yields 17.999. 0.04 s gives 2.4,
    // hence 2 frames.
    const int frames = static_cast<int>(seconds / dt + 0.5);
    Frames(frames, dt);
}

Character World::MakeCharacter(const std::string& id, const Vector3& at, float yaw) {
    Character c;
    c.object = GameObject::Create("Character-" + id);
    c.object->SetTag("Player");
    c.object->SetLayer(10);
    c.object->transform().SetPositionAndRotation(at, Engine::Quaternion::Euler(0, yaw, 0));
    auto* capsule = c.object->AddComponent<Engine::CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.6f);
    // Half the height of 1.6 is 0.8, which puts the capsule's bottom at the object's origin: `at`
    // is where the feet stand.
    capsule->SetCenter(Vector3(0, 0.8f, 0));
    c.player = c.object->AddComponent<FixturePlayer>();
    c.player->InitWithoutAgent(id, false, teams.get());
    c.model = c.object->AddComponent<FixtureCharacterModel>();
    c.animation = c.object->AddComponent<FixtureCharacterAnimation>();
    // The containers are children of the character, so their offsets are local and turn with
    // `yaw`.
    c.weaponContainer = GameObject::Create("WeaponContainer", &c.object->transform());
    c.weaponContainer->transform().SetLocalPosition(Vector3(0.3f, 1.0f, 0.2f));
    c.firePoint = GameObject::Create("FirePointContainer", &c.object->transform());
    c.firePoint->transform().SetLocalPosition(Vector3(0, 1.0f, 0.6f));
    c.componentContainer = GameObject::Create("ComponentContainer", &c.object->transform());
    c.collision = c.object->AddComponent<CharacterCollisionController>();
    // Both containers are set here because SetupWeapon later calls Init on this controller.
    c.collision->firePointContainer.Reset(c.firePoint);
    c.collision->componentContainer.Reset(c.componentContainer);
    return c;
}

GameObject* World::Box(const std::string& name, const Vector3& at, const Vector3& size, const std::string& tag) {
    GameObject* go = GameObject::Create(name);
    go->SetTag(tag);
    go->SetLayer(6);
    go->transform().SetPosition(at);
    go->AddComponent<Engine::BoxCollider>()->SetSize(size);
    return go;
}

std::shared_ptr<const Hushling::Equipment::EquipmentPreset> World::Preset(const WeaponType* type,
                                                                         const std::string& hitbox, float delay,
                                                                         float timeout, float speed,
                                                                         const std::string& id) {
    auto weapon = std::make_shared<Hushling::GameData::WeaponData>();
    weapon->ID = id;
    weapon->Type = type;
    weapon->Hitbox = hitbox;
    weapon->Delay = delay;
    weapon->Timeout = timeout;
    weapon->Speed = speed;
    // Only the weapon slot is filled; the six other pointers are null and the list of favourites
    // is empty.
    return std::make_shared<Hushling::Equipment::EquipmentPreset>(weapon, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                  nullptr, std::vector<Hushling::Equipment::EquipmentPreset::FavoriteRef>{});
}

Engine::Ref<WeaponController> World::SetupWeapon(Character& c, const std::string& address,
                                                 std::shared_ptr<const Hushling::Equipment::EquipmentPreset> preset) {
    // A character can be armed again: the old weapon is disposed of while its object still exists,
    // and only then destroyed.
    if (WeaponController* old = c.weapon.Get()) {
        old->Dispose();
        Engine::Object::Destroy(old->gameObject());
    }
    c.collision->Init(std::move(preset));
    c.weapon = Await(assets.Instantiate<WeaponController>(Korvel::AssetManagement::AssetKey(address),
                                                          &c.weaponContainer->transform()));
    // An empty reference skips the binding and is returned as it is, so the caller can check it.
    if (WeaponController* weapon = c.weapon.Get()) {
        weapon->Init(c.player);
        Await(weapon->SetTransformToVfx());
    }
    return c.weapon;
}

size_t World::LiveObjectCount(const std::string& cachedTemplate) const {
    // Names are compared whole, so a copy named with a "-rented" suffix still counts as live.
    return runtime.AllGameObjects().size() - LiveNamed(cachedTemplate);
}

size_t World::LiveNamed(const std::string& name) const {
    size_t n = 0;
    for (auto* go : runtime.AllGameObjects())
        n += go->name() == name ? 1 : 0;
    return n;
}

}  // namespace WeaponsTest
