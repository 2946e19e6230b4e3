/*
 * Rents one hit box from a pooled template, seats it under the weapon's parent and switches it on
 * for a timed window at each catch. Init starts the loading task, and its outcome, a held hit box
 * or a failure flag, is what IsHitboxCreateCompleted reports. ActivateHitbox needs that hit box
 * and otherwise does nothing. Both coroutines outlast the call that starts them, so they check for
 * destruction after each wait. Destruction switches the hit box off and gives it back before the
 * base class releases the asset.
 */
#include "game/players/collision/MeleeWeaponCollisionController.h"

#include <exception>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gamedata/WeaponData.h"

namespace Korvel::Hushling::Players {

using Utilities::DebugLogHelper;

MeleeWeaponCollisionController::~MeleeWeaponCollisionController() = default;

void MeleeWeaponCollisionController::Init(std::shared_ptr<const Equipment::EquipmentPreset> preset,
                                          Engine::Transform* parent, Engine::Transform* characterTransform) {
    WeaponCollisionController::Init(std::move(preset), parent, characterTransform);
    creation = CreateMeleeHitbox(Engine::Ref<Engine::GameObject>(
        characterTransform != nullptr ? characterTransform->gameObject() : nullptr));
}

Engine::Task<> MeleeWeaponCollisionController::CreateMeleeHitbox(Engine::Ref<Engine::GameObject> character) {
    auto keepAlive = KeepAlive();
    const std::string address = CheckedHitboxAddress("CreateMeleeHitbox");
    if (address.empty() || assetManager == nullptr) {
        // A missing address or asset manager counts as completed with failure, so a caller polling
        // IsHitboxCreateCompleted does not wait forever.
        isCreateFailed = true;
        co_return;
    }
    Engine::Ref<HitBoxCollisionController<>> prototype;
    try {
        auto loading = assetManager->LoadComponent<HitBoxCollisionController<>>(address);
        prototype = co_await loading;
    } catch (const std::exception& e) {
        DebugLogHelper::LogError(DebugLogHelper::Format("MeleeWeaponCollisionController", "CreateMeleeHitbox",
                                                        "the hit box '" + address + "' failed to load: " + e.what()));
    }
    // The component may have been destroyed during the load. OnDestroy has then already run, so a
    // copy rented now would have nobody to return it.
    if (IsDestroyed())
        co_return;
    if (!prototype) {
        if (!isCreateFailed)
            DebugLogHelper::LogError(DebugLogHelper::Format("MeleeWeaponCollisionController", "CreateMeleeHitbox",
                                                            "'" + address + "' has no HitBoxCollisionController"));
        isCreateFailed = true;
        co_return;
    }
    HitBoxCollisionController<>* copy = prototype->Rent();
    if (copy == nullptr) {
        isCreateFailed = true;
        co_return;
    }
    // From here OnDestroy can return the copy and IsHitboxCreateCompleted is true. No wait
    // follows, so main-thread code does not see the hit box before it is seated.
    hitboxCollisionController.Reset(copy);
    copy->Init(character ? &character->transform() : nullptr);
    // The template's pose relative to the container, also for a copy reused from the pool.
    Engine::Transform& seat = copy->transform();
    seat.SetParent(ParentTransform(), false);
    seat.SetLocalPosition(prototype->transform().localPosition());
    seat.SetLocalRotation(prototype->transform().localRotation());
}

bool MeleeWeaponCollisionController::IsHitboxCreateCompleted() const {
    return static_cast<bool>(hitboxCollisionController) || isCreateFailed;
}

Engine::Transform* MeleeWeaponCollisionController::GetHitboxTransform() const {
    HitBoxCollisionController<>* hitbox = hitboxCollisionController.Get();
    return hitbox != nullptr ? &hitbox->transform() : nullptr;
}

void MeleeWeaponCollisionController::ActivateHitbox() {
    const GameData::WeaponData* weapon = Weapon();
    if (!hitboxCollisionController || weapon == nullptr)
        return;
    (void)RunHitboxWindow(Utilities::TaskUtility::GetDelayDuration(weapon->Delay),
                          Utilities::TaskUtility::GetDelayDuration(weapon->Timeout));
}

// With a Delay of 0.2 and a Timeout of 0.5 this gets 200 and 500: the hit box goes live about 200
// ms after the call and off about 500 ms later, each rounded up to a frame.
Engine::Task<> MeleeWeaponCollisionController::RunHitboxWindow(int32_t delayMs, int32_t timeoutMs) {
    auto keepAlive = KeepAlive();
    co_await DelayRealtime(delayMs);
    if (IsDestroyed() || !hitboxCollisionController)
        co_return;
    haveHiderInHitboxList = true;
    hitboxCollisionController->SetActivatedHitbox(true);
    co_await DelayRealtime(timeoutMs);
    if (IsDestroyed())
        co_return;
    // One flag serves all windows, without a count. If windows run from 200 to 700 ms and from 500
    // to 1000 ms, the flag and the hit box both go off at 700.
    haveHiderInHitboxList = false;
    if (auto* hitbox = hitboxCollisionController.Get())
        hitbox->SetActivatedHitbox(false);
}

bool MeleeWeaponCollisionController::TryGetHidersInHitbox(std::vector<std::string>& hiders) {
    if (auto* hitbox = hitboxCollisionController.Get())
        return hitbox->TryGetHidersInHitbox(hiders);
    // Without a hit box the caller's list is still emptied, so a reused vector does not show
    // hiders from an earlier call.
    hiders.clear();
    return false;
}

void MeleeWeaponCollisionController::OnDestroy() {
    if (auto* hitbox = hitboxCollisionController.Get()) {
        // Switched off before Return, so that the copy does not go back to the pool live when a
        // catch window was still open.
        hitbox->SetActivatedHitbox(false);
        hitbox->Return();
    }
    hitboxCollisionController.Reset();
    WeaponCollisionController::OnDestroy();
}

}  // namespace Korvel::Hushling::Players
