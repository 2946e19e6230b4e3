#pragma once

#include "game/players/collision/HitBoxCollisionController.h"
#include "game/players/collision/WeaponCollisionController.h"

namespace Korvel::Hushling::Players {

// A melee weapon's catch: one hit box, rented once from the weapon's hit-box template when the component starts
// and seated under the component container at the template's own pose relative to it (so it stands in front of
// the character wherever the character is), switched live for a window after each catch. The hit box goes back
// to its pool when this component is destroyed. Main thread only.
class MeleeWeaponCollisionController final : public WeaponCollisionController {
public:
    ~MeleeWeaponCollisionController() override;

    // The base Init, then the hit box's load (not awaited).
    void Init(std::shared_ptr<const Equipment::EquipmentPreset> preset, Engine::Transform* parentTransform,
              Engine::Transform* characterTransform) override;
    // Done once the hit box is seated, or once its load has failed (there is then no hit box to wait for).
    bool IsHitboxCreateCompleted() const override;
    Engine::Transform* GetHitboxTransform() const override;
    // Live from Delay to Delay + Timeout seconds from now (real time, whole milliseconds). Catches overlap: the
    // first window to end switches the hit box off. Without a hit box yet, nothing happens.
    void ActivateHitbox() override;
    bool TryGetHidersInHitbox(std::vector<std::string>& hiders) override;
    // Whether a catch window is open.
    bool HaveHitboxInList() const override { return haveHiderInHitboxList; }

    HitBoxCollisionController<>* HitBox() const { return hitboxCollisionController.Get(); }
    // The task that rents the hit box (completed once it is seated or has failed).
    const Engine::Task<>& HitboxCreation() const { return creation; }

protected:
    void OnDestroy() override;

private:
    Engine::Task<> CreateMeleeHitbox(Engine::Ref<Engine::GameObject> character);
    Engine::Task<> RunHitboxWindow(int32_t delayMs, int32_t timeoutMs);

    Engine::Ref<HitBoxCollisionController<>> hitboxCollisionController;
    Engine::Task<> creation;
    bool haveHiderInHitboxList = false;
    bool isCreateFailed = false;
};

}  // namespace Korvel::Hushling::Players
