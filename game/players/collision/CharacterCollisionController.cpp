/*
 * Picks the weapon collision component that fits the equipped weapon and forwards the catch
 * queries to it. CreateHitbox swaps the component: it destroys the old one, adds a melee or range
 * one to this object, then initialises it with the preset, a parent transform and the character's
 * own transform. Each query reads the same reference and has a fixed answer for when it is empty,
 * so callers need not check for a weapon first.
 */
#include "game/players/collision/CharacterCollisionController.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/collision/MeleeWeaponCollisionController.h"
#include "game/players/collision/RangeWeaponCollisionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/weapons/WeaponType.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Players {

using Utilities::DebugLogHelper;

HUSHLING_REGISTER_COMPONENT(CharacterCollisionController, "Korvel.Hushling.Players.CharacterCollisionController")

namespace {
// A container that is unset or gone gives null, which CreateHitbox passes on to the component's
// Init as its parent.
Engine::Transform* TransformOf(const Engine::Ref<Engine::GameObject>& object) {
    Engine::GameObject* live = object.Get();
    return live != nullptr ? &live->transform() : nullptr;
}
}  // namespace

void CharacterCollisionController::Fields(Engine::FieldVisitor& v) {
    v("firePointContainer", firePointContainer);
    v("componentContainer", componentContainer);
}

void CharacterCollisionController::Init(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    CreateHitbox(std::move(preset));
}

void CharacterCollisionController::CreateHitbox(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    if (auto* current = weaponCollisionController.Get())
        Engine::Object::Destroy(current);
    // Cleared before the new kind is known, so the branch that makes nothing leaves the queries on
    // their answers for no component.
    weaponCollisionController.Reset();
    // Copied, not moved: the parameter is still read below and handed to Init at the end. It is
    // stored even when no component gets made, so Preset() then still returns the rejected preset.
    this->preset = preset;
    const GameData::WeaponData* weapon = preset != nullptr ? preset->Weapon().get() : nullptr;
    const Weapon::WeaponType* type = weapon != nullptr ? weapon->Type : nullptr;
    WeaponCollisionController* made = nullptr;
    Engine::Transform* parent = nullptr;
    // Kinds are compared by address with the shared WeaponType objects. A null type, from a
    // missing preset, a missing weapon or a weapon without a type, matches neither and ends in the
    // logging branch.
    if (type == &Weapon::WeaponType::Melee) {
        made = gameObject()->AddComponent<MeleeWeaponCollisionController>();
        parent = TransformOf(componentContainer);
    } else if (type == &Weapon::WeaponType::Range) {
        made = gameObject()->AddComponent<RangeWeaponCollisionController>();
        parent = TransformOf(firePointContainer);
    } else {
        DebugLogHelper::LogError(DebugLogHelper::Format(
            "CharacterCollisionController", "CreateHitbox",
            weapon == nullptr ? std::string("the preset has no weapon")
                              : "the weapon '" + weapon->ID + "' is neither melee nor range: no hit box"));
        return;
    }
    // Set before Init runs, so the queries already reach the new component while it sets itself
    // up.
    weaponCollisionController.Reset(made);
    made->Init(std::move(preset), parent, &transform());
}

bool CharacterCollisionController::IsHitboxCreateCompleted() const {
    auto* current = weaponCollisionController.Get();
    // True without a component, so a caller waiting for completion is not held up by a weaponless
    // character. HaveHitboxInList is false in the same case: completion alone does not show that a
    // hit box exists.
    return current == nullptr || current->IsHitboxCreateCompleted();
}

Engine::Transform* CharacterCollisionController::GetHitboxTransform() const {
    auto* current = weaponCollisionController.Get();
    return current != nullptr ? current->GetHitboxTransform() : nullptr;
}

void CharacterCollisionController::ActivateHitbox() {
    if (auto* current = weaponCollisionController.Get())
        current->ActivateHitbox();
}

bool CharacterCollisionController::HaveHitboxInList() const {
    auto* current = weaponCollisionController.Get();
    return current != nullptr && current->HaveHitboxInList();
}

bool CharacterCollisionController::HaveHiderInHitbox() const {
    auto* current = weaponCollisionController.Get();
    return current != nullptr && current->HaveHiderInHitbox();
}

void CharacterCollisionController::ClearAllHiderInHitbox() {
    if (auto* current = weaponCollisionController.Get())
        current->ClearAllHiderInHitbox();
}

bool CharacterCollisionController::TryGetHidersInHitbox(std::vector<std::string>& hiders) {
    if (auto* current = weaponCollisionController.Get())
        return current->TryGetHidersInHitbox(hiders);
    // Emptied here too, so a list the caller reuses does not keep the hiders of an earlier catch.
    hiders.clear();
    return false;
}

}  // namespace Korvel::Hushling::Players
