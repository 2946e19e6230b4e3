/*
 * Switches what a character shows and loads the weapon and prop copies that hang under it.
 * Visibility wishes are stored in flags as well as applied to objects, so they can be read back,
 * and a weapon that arrives late takes on the current one. SetupWeapon and LoadHidingObjectAsync
 * wait for an asset and must recheck this component afterwards, because it can be destroyed
 * meanwhile; prop loads also carry a generation number so that the latest request wins. Delayed
 * warning sign changes run on a shared CoroutineHelper, whose raw pointer is used after a liveness
 * check.
 */
#include "game/players/model/CharacterModelController.h"

#include <cmath>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/match/rules/HidingPropController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/movement/CharacterMovementController.h"
#include "game/players/weapons/WeaponController.h"
#include "platform/render/Renderer.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Character {

HUSHLING_REGISTER_COMPONENT(CharacterModelController, "Korvel.Hushling.Character.CharacterModelController")

void CharacterModelController::Fields(Engine::FieldVisitor& visitor) {
    ModelController::Fields(visitor);
    visitor("weaponContainer", weaponContainer);
    visitor("hidingObjectContainer", hidingObjectContainer);
    visitor("dropPoint", dropPoint);
    visitor("characterModelParts", characterModelParts);
    visitor("warningSign", warningSign);
    visitor("seekerSign", seekerSign);
    visitor("ghostSign", ghostSign);
}

void CharacterModelController::Init(Players::PlayerController* value) {
    ModelController::Init();
    player.Reset(value);
    coroutineHelper = Utilities::CoroutineHelper::Get();
    coroutineHelperLiveness.Reset(coroutineHelper);
    // Parts are gathered before ShowCharacter, which switches on every part in the list. Run the
    // other way round, the activeSelf test would let through parts the template keeps off, and
    // their renderers would join the fade.
    for (const auto& part : characterModelParts)
        if (auto* object = part.Get(); object != nullptr && object->activeSelf())
            AddMeshRenderer(object->GetComponentsInChildren<Platform::Render::Renderer>(false));
    ShowCharacter();
}

void CharacterModelController::Transparent(bool enable, bool immediate) {
    TransparentUpdated.Invoke(enable, immediate);
    // A listener of the event may destroy this component, so the base effect is started only if it
    // still stands.
    if (IsDestroyed())
        return;
    ModelController::Transparent(enable, immediate);
}

void CharacterModelController::ShowSeekerSign(bool isShow) {
    isSeekerSignShown = isShow;
    if (auto* sign = seekerSign.Get())
        sign->SetActive(isShow);
}

void CharacterModelController::ShowGhostSign(bool isShow) {
    isGhostSignShown = isShow;
    if (auto* sign = ghostSign.Get())
        sign->SetActive(isShow);
}

// The order matters: the raw pointer may dangle once the helper is gone, so the liveness Ref is
// asked before IsDestroying is called through it.
bool CharacterModelController::HelperAlive() const {
    return coroutineHelper != nullptr && coroutineHelperLiveness && !coroutineHelper->IsDestroying();
}

void CharacterModelController::SetActiveWarningSign(bool isActive, float timeout) {
    // Covers NaN and both infinities, which would otherwise reach the wait; a finite value passes
    // unchanged.
    if (!std::isfinite(timeout))
        timeout = 0;
    // Covers a call made before Init, or an Init that found no helper.
    if (coroutineHelper == nullptr) {
        coroutineHelper = Utilities::CoroutineHelper::Get();
        coroutineHelperLiveness.Reset(coroutineHelper);
    }
    if (!HelperAlive()) {
        // Without the shared runner (shut-down) the change has nothing to wait on.
        warningSignRoutine = {};
        isWarningSignShown = isActive;
        if (auto* sign = warningSign.Get())
            sign->SetActive(isActive);
        return;
    }
    // The old handle goes in so that a pending change is replaced. For example, "show in 3 s"
    // followed 1 s later by "hide in 0.5 s" leaves just the hide, due 1.5 s after the first call.
    warningSignRoutine = coroutineHelper->Restart(
        warningSignRoutine, WarningSignRoutine(Engine::Ref<CharacterModelController>(this), isActive, timeout));
}

// Static and given a Ref because it runs on the helper and can outlive the character; a member
// coroutine would keep a bare this pointer across the wait. The parameters are taken by value so
// that they live in the coroutine frame.
Engine::Routine CharacterModelController::WarningSignRoutine(Engine::Ref<CharacterModelController> self, bool isActive,
                                                             float timeout) {
    co_await Engine::WaitForSeconds{timeout};
    // The character may have gone while the sign waited: only its liveness record is read then.
    CharacterModelController* model = self.Get();
    if (model == nullptr || model->IsDestroyed())
        co_return;
    // The handle is dropped first, so that a later call or OnDestroy does not try to stop a
    // routine that is already finishing.
    model->warningSignRoutine = {};
    model->isWarningSignShown = isActive;
    if (auto* sign = model->warningSign.Get())
        sign->SetActive(isActive);
}

void CharacterModelController::OnDestroy() {
    if (warningSignRoutine && HelperAlive())
        coroutineHelper->Stop(warningSignRoutine);
    warningSignRoutine = {};
}

// Prefers the editor field and falls back to a child of the fixed name. The result can be null,
// and it is looked up again after a wait rather than kept.
Engine::Transform* CharacterModelController::HidingObjectContainer() {
    if (auto* container = hidingObjectContainer.Get())
        return &container->transform();
    return transform().Find(HidingObjectContainerName);
}

Engine::Transform* CharacterModelController::WeaponContainer() {
    if (auto* container = weaponContainer.Get())
        return &container->transform();
    return transform().Find(WeaponContainerName);
}

Engine::Task<Engine::Ref<Weapon::WeaponController>> CharacterModelController::SetupWeapon(
    std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    // Holds this component's memory across the co_await, so members can still be read after it was
    // destroyed in the engine's sense; IsDestroyed tells the two apart.
    auto keepAlive = KeepAlive();
    if (preset == nullptr || preset->Weapon() == nullptr)
        co_return Engine::Ref<Weapon::WeaponController>();
    const std::string address = preset->Weapon()->WeaponPrefabName();
    auto* assets = ::Korvel::Utilities::SharedContext::Get<::Korvel::AssetManagement::AssetManager>();
    if (assets == nullptr) {
        Engine::Log::Error("CharacterModelController: no asset manager to load the weapon \"" + address + "\"");
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    Engine::Ref<Engine::GameObject> copy;
    try {
        auto making = assets->Instantiate(address, WeaponContainer());
        copy = co_await making;
    } catch (const std::exception& e) {
        Engine::Log::Error("CharacterModelController: the weapon \"" + address + "\" could not be made: " + e.what());
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    Engine::GameObject* live = copy.Get();
    // The copy was made for a character that has since gone, so it is removed here instead of
    // being left without an owner.
    if (IsDestroyed()) {
        if (live != nullptr)
            Engine::Object::Destroy(live);
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    if (live == nullptr) {
        Engine::Log::Error("CharacterModelController: the weapon \"" + address + "\" could not be made");
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    auto* weapon = live->GetComponent<Weapon::WeaponController>();
    if (weapon == nullptr) {
        Engine::Log::Error("CharacterModelController: the weapon \"" + address + "\" has no WeaponController");
        Engine::Object::Destroy(live);
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    weaponObject.Reset(live);
    // Applies a wish made before or during the load. isWeaponShown starts false, so a weapon
    // arrives hidden unless ShowWeapon(true) was called, even if that call came while there was no
    // weapon to switch.
    live->SetActive(isWeaponShown);
    co_return Engine::Ref<Weapon::WeaponController>(weapon);
}

void CharacterModelController::ShowWeapon(bool isShow) {
    isWeaponShown = isShow;
    if (auto* weapon = weaponObject.Get())
        weapon->SetActive(isShow);
}

// Sets both flags even when the objects are missing, so the getters report the state last asked
// for. The container is switched, not the prop, so a prop loaded later under it follows the same
// visibility.
void CharacterModelController::SetActiveObjects(bool isBodyShown, bool isPropShown) {
    isCharacterShown = isBodyShown;
    isHidingObjectShown = isPropShown;
    for (auto& part : characterModelParts)
        if (auto* object = part.Get())
            object->SetActive(isBodyShown);
    if (Engine::Transform* container = HidingObjectContainer())
        container->gameObject()->SetActive(isPropShown);
}

void CharacterModelController::ShowCharacter() {
    SetActiveObjects(true, false);
}

void CharacterModelController::ShowHidingObject() {
    SetActiveObjects(false, true);
}

// Hides the weapon too, which ShowCharacter and ShowHidingObject do not undo: bringing it back
// takes ShowWeapon(true).
void CharacterModelController::HideAllObject() {
    SetActiveObjects(false, false);
    ShowWeapon(false);
}

bool CharacterModelController::IsHidingObjectExist() const {
    return hidingObject.Get() != nullptr;
}

HidingObject::HidingPropController* CharacterModelController::HidingObject() const {
    return hidingObject.Get();
}

void CharacterModelController::SetActiveHidingObjectLightVfx(bool isDay) {
    if (auto* prop = hidingObject.Get())
        prop->SetActiveLight(isDay);
}

// With no prop worn the request is dropped, not remembered; a prop that arrives later gets its
// obstacle state from the player's movement instead.
void CharacterModelController::SetActiveHONavMeshObstacle(bool isActive) {
    if (auto* prop = hidingObject.Get())
        prop->SetActiveNavMeshObstacle(isActive);
}

// The old prop goes at once, before the new one is known to load, so a failed load leaves the
// character with none. Between the two, HidingObject() returns null.
void CharacterModelController::LoadHidingObject(const std::string& name) {
    if (auto* worn = hidingObject.Get())
        worn->Destroy();
    hidingObject.Reset();
    // A load still under way is not stopped: its copy comes back to a stale generation and is destroyed then.
    propLoading = LoadHidingObjectAsync(name, ++propGeneration);
}

Engine::Task<> CharacterModelController::LoadHidingObjectAsync(std::string name, unsigned generation) {
    auto keepAlive = KeepAlive();
    // Read before the wait, since the player may be gone by the time a failure is logged.
    const std::string who = player ? player->PlayerId() : std::string("(no player)");
    auto* assets = ::Korvel::Utilities::SharedContext::Get<::Korvel::AssetManagement::AssetManager>();
    Engine::Transform* container = HidingObjectContainer();
    if (name.empty() || assets == nullptr || container == nullptr) {
        Engine::Log::Error("CharacterModelController: player " + who + " wears no prop: " +
                           (name.empty()           ? std::string("no prop name")
                            : assets == nullptr    ? "no asset manager to load \"" + name + "\""
                                                   : "no prop container for \"" + name + "\""));
        co_return;
    }
    Engine::Ref<Engine::GameObject> copy;
    try {
        auto making = assets->Instantiate(name, container);
        copy = co_await making;
    } catch (const std::exception& e) {
        Engine::Log::Error("CharacterModelController: player " + who + " wears no prop: \"" + name +
                           "\" could not be made: " + e.what());
        co_return;
    }
    Engine::GameObject* live = copy.Get();
    // With loads A (generation 1) and B (generation 2) started in turn, A's copy finds 1 != 2 and
    // is destroyed whether it arrives before or after B's, so it cannot replace B.
    if (IsDestroyed() || generation != propGeneration) {
        if (live != nullptr)
            Engine::Object::Destroy(live);
        co_return;
    }
    auto* prop = live != nullptr ? live->GetComponent<HidingObject::HidingPropController>() : nullptr;
    if (prop == nullptr) {
        Engine::Log::Error("CharacterModelController: player " + who + " wears no prop: \"" + name +
                           "\" is no prop template");
        if (live != nullptr)
            Engine::Object::Destroy(live);
        co_return;
    }
    hidingObject.Reset(prop);
    prop->SetActiveTransparent(player && player->IsLocalPlayer());
    // The container is fetched again because it may have gone during the load; the prop then keeps
    // its own layer.
    if (Engine::Transform* seat = HidingObjectContainer())
        prop->SetLayer(seat->gameObject()->layer());
    // A prop worn by a standing player carves; one worn while walking would block its own agent.
    auto* movement = player ? player->MovementController() : nullptr;
    // Without a player or a movement controller the prop counts as standing still and its obstacle
    // is on.
    prop->SetActiveNavMeshObstacle(movement == nullptr || movement->IsFrozen());
}

}  // namespace Korvel::Hushling::Character
