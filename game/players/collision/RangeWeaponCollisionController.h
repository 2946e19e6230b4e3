#pragma once

#include <cstdint>
#include <string_view>

#include "game/players/collision/WeaponCollisionController.h"

namespace Korvel::Hushling::Players {

// A ranged weapon's catch: each catch fires one pooled bullet from the fire point in the character's heading,
// under the id "bullet_{n}" (n from 0 for each component). Hiders the bullets hit are collected once each.
// Main thread only.
class RangeWeaponCollisionController final : public WeaponCollisionController {
public:
    static constexpr std::string_view defaultBulletId = "bullet_{0}";

    ~RangeWeaponCollisionController() override;

    // Fires a bullet (not awaited): its id is listed at once and the bullet leaves after the weapon's Delay.
    void ActivateHitbox() override;
    // Takes every recorded hit, in order, off the list.
    bool TryGetHidersInHitbox(std::vector<std::string>& hiders) override;

    int32_t BulletIndex() const { return bulletIndex; }
    // The flight in preparation started last (completed once the bullet is fired or given up).
    const Engine::Task<>& LastBulletCreation() const { return lastCreation; }

private:
    Engine::Task<> CreateBullet();

    int32_t bulletIndex = 0;
    Engine::Task<> lastCreation;
};

}  // namespace Korvel::Hushling::Players
