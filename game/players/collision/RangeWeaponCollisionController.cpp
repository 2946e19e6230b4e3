/*
 * Fires a separate pooled bullet for each catch and hands out the hits that bullets have recorded.
 * A catch lists its bullet id at once, loads the template, waits for what is left of the weapon's
 * delay, then places, initialises and activates the bullet. Several such coroutines can overlap,
 * each with its own id and copy. Hits gather in the base class's hider list until
 * TryGetHidersInHitbox drains it.
 */
#include "game/players/collision/RangeWeaponCollisionController.h"

#include <exception>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/collision/BulletCollisionController.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Players {

using Utilities::DebugLogHelper;

RangeWeaponCollisionController::~RangeWeaponCollisionController() = default;

void RangeWeaponCollisionController::ActivateHitbox() {
    lastCreation = CreateBullet();
}

Engine::Task<> RangeWeaponCollisionController::CreateBullet() {
    auto keepAlive = KeepAlive();
    // Taken before the load, so that loading time counts towards the weapon's Delay.
    const float start = Engine::Time::time();
    std::string id(defaultBulletId);
    // Replaces the three characters of the placeholder, so index 4 gives "bullet_4". The pattern
    // must contain "{0}", or find returns npos and replace throws.
    id.replace(id.find("{0}"), 3, std::to_string(bulletIndex));
    // Advanced before the first wait, so a second catch during this load gets a different id.
    ++bulletIndex;
    SetHitboxList(id);
    // Borrowed from the preset this component holds, so it stays usable across the waits as long
    // as equipmentPreset is not replaced.
    const GameData::WeaponData* weapon = Weapon();
    const std::string address = CheckedHitboxAddress("CreateBullet");
    Engine::Ref<BulletCollisionController<>> prototype;
    if (!address.empty() && assetManager != nullptr) {
        try {
            auto loading = assetManager->LoadComponent<BulletCollisionController<>>(address);
            prototype = co_await loading;
            if (!prototype && !IsDestroyed())
                DebugLogHelper::LogError(DebugLogHelper::Format("RangeWeaponCollisionController", "CreateBullet",
                                                                "'" + address + "' has no BulletCollisionController"));
        } catch (const std::exception& e) {
            DebugLogHelper::LogError(DebugLogHelper::Format("RangeWeaponCollisionController", "CreateBullet",
                                                            "the bullet '" + address + "' failed to load: " + e.what()));
        }
    }
    if (IsDestroyed())
        co_return;
    // A bullet that cannot fly has nothing left to wait for.
    if (!prototype || weapon == nullptr) {
        RemoveHitboxFromList(id);
        co_return;
    }
    Engine::Ref<BulletCollisionController<>> copy(prototype->Rent());
    if (!copy) {
        RemoveHitboxFromList(id);
        co_return;
    }
    // With a Delay of 0.5 and 0.2 seconds spent loading, 300 ms remain. A load longer than the
    // Delay leaves nothing to wait for and the bullet goes at once.
    const int32_t remaining = Utilities::TaskUtility::GetDelayDuration(weapon->Delay - (Engine::Time::time() - start));
    if (remaining > 0)
        co_await DelayRealtime(remaining);
    if (IsDestroyed() || !copy) {
        // Until Init the copy is known to this coroutine alone, so it has to be returned here when
        // the component is gone.
        if (auto* bullet = copy.Get())
            bullet->Return();
        co_return;
    }
    // The bullet keeps its own pitch and roll and takes the yaw from this object: (90, 0, 0) with
    // a heading of 45 becomes (90, 45, 0). The heading is read after the delay, so a turn made
    // meanwhile counts.
    const Engine::Vector3 own = copy->transform().eulerAngles();
    const float yaw = transform().eulerAngles().y;
    Engine::Transform* firePoint = ParentTransform();
    copy->transform().SetPositionAndRotation(firePoint != nullptr ? firePoint->position() : transform().position(),
                                             Engine::Quaternion::Euler(own.x, yaw, own.z));
    copy->Init(this, id, weapon->Speed, weapon->Timeout);
    copy->SetActivatedHitbox(true);
}

bool RangeWeaponCollisionController::TryGetHidersInHitbox(std::vector<std::string>& hiders) {
    hiders.clear();
    // RemoveHiderInHitbox erases from hiderInHitbox, which would invalidate a loop over it, hence
    // the copy. Recorded hits a, b, a come out as a, b, a, since each removal takes one entry.
    const std::vector<std::string> snapshot = hiderInHitbox;
    for (const std::string& id : snapshot) {
        hiders.push_back(id);
        RemoveHiderInHitbox(id);
    }
    return !hiders.empty();
}

}  // namespace Korvel::Hushling::Players
