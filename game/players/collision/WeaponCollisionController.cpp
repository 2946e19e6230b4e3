/*
 * Holds what both weapon kinds share: the equipped preset, the parent object, the lists of bullet
 * ids and hit hiders, and the hit-box asset's address and release. Init has to come first, because
 * the weapon lookup and asset manager stay null without it. Derived classes ask for a checked
 * address before loading, and destruction applies the same catalogue check before releasing. The
 * real-time delay paces their coroutines.
 */
#include "game/players/collision/WeaponCollisionController.h"

#include <algorithm>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TypeName.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Players {

using Utilities::DebugLogHelper;

WeaponCollisionController::~WeaponCollisionController() = default;

void WeaponCollisionController::Init(std::shared_ptr<const Equipment::EquipmentPreset> preset,
                                     Engine::Transform* parent, Engine::Transform* /*characterTransform*/) {
    equipmentPreset = std::move(preset);
    // The object is kept through a Ref instead of the raw transform, and ParentTransform looks the
    // transform up again at each call.
    parentObject.Reset(parent != nullptr ? parent->gameObject() : nullptr);
    assetManager = ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
}

bool WeaponCollisionController::TryGetHidersInHitbox(std::vector<std::string>& hiders) {
    hiders.clear();
    return false;
}

void WeaponCollisionController::RemoveHitboxFromList(const std::string& id) {
    if (auto it = std::find(hitboxList.begin(), hitboxList.end(), id); it != hitboxList.end())
        hitboxList.erase(it);
}

// Removes one hit, not every hit by that hider: with a, b, a recorded, removing a leaves b, a. An
// unknown id changes nothing.
void WeaponCollisionController::RemoveHiderInHitbox(const std::string& id) {
    if (auto it = std::find(hiderInHitbox.begin(), hiderInHitbox.end(), id); it != hiderInHitbox.end())
        hiderInHitbox.erase(it);
}

void WeaponCollisionController::ReleaseReference() {
    if (isReleased)
        return;
    // Set before the checks, so an explicit call followed by OnDestroy releases once. A call that
    // finds no weapon also uses up the single release.
    isReleased = true;
    const GameData::WeaponData* weapon = Weapon();
    if (assetManager == nullptr || weapon == nullptr || weapon->Hitbox.empty())
        return;
    // An address the catalogue refuses was never loaded, so there is nothing to release.
    std::string reason;
    if (Engine::Runtime* runtime = GetRuntime();
        runtime != nullptr && Platform::Assets::AssetSystem::Of(*runtime).Locate(weapon->Hitbox, &reason) != nullptr)
        assetManager->Release(weapon->Hitbox);
}

void WeaponCollisionController::OnDestroy() {
    ReleaseReference();
}

const GameData::WeaponData* WeaponCollisionController::Weapon() const {
    return equipmentPreset != nullptr ? equipmentPreset->Weapon().get() : nullptr;
}

Engine::Transform* WeaponCollisionController::ParentTransform() const {
    Engine::GameObject* parent = parentObject.Get();
    return parent != nullptr ? &parent->transform() : nullptr;
}

std::string WeaponCollisionController::CheckedHitboxAddress(const char* method) const {
    const GameData::WeaponData* weapon = Weapon();
    // The dynamic type is used, so the log names the derived controller although the check lives
    // in the base.
    const std::string className = ::Korvel::Utilities::SimpleTypeName(typeid(*this));
    if (weapon == nullptr || weapon->Hitbox.empty()) {
        DebugLogHelper::LogError(DebugLogHelper::Format(className, method, "the weapon names no hit box"));
        return {};
    }
    // Filled by Locate when it refuses the address. Without a runtime Locate is not called and the
    // message ends with an empty reason.
    std::string reason;
    Engine::Runtime* runtime = GetRuntime();
    if (runtime == nullptr || Platform::Assets::AssetSystem::Of(*runtime).Locate(weapon->Hitbox, &reason) == nullptr) {
        DebugLogHelper::LogError(DebugLogHelper::Format(
            className, method, "the hit box '" + weapon->Hitbox + "' of '" + weapon->ID + "' is refused: " + reason));
        return {};
    }
    return weapon->Hitbox;
}

// Without a current runtime there is no clock to wait on, so the delay ends at once and the caller
// carries on.
Engine::Task<> WeaponCollisionController::DelayRealtime(int32_t milliseconds) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        co_return;
    // A tolerance below a microsecond, so that frames that add up to the delay in decimal reach it in binary.
    const double until = runtime->Clock().unscaledTime + milliseconds / 1000.0 - 1e-7;
    // Yields before testing, so even 0 ms takes a frame. From 10.0 with 100 ms and frames of 0.04
    // s, the clock reads 10.04, 10.08 and 10.12, and the wait ends at the third.
    do {
        co_await Engine::Yield();
    } while (runtime->Clock().unscaledTime < until);
}

}  // namespace Korvel::Hushling::Players
