#pragma once

#include <memory>
#include <string>

#include "game/players/weapons/ITransparentNotifier.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}
namespace Korvel::Hushling::Weapon {
class WeaponController;
}

namespace Korvel::Hushling::Character {

// What the character shows: the weapon in its hand (a copy of the loadout's weapon template under
// "WeaponContainer"), the seeker and warning signs, the prop a hider hides as, and the rendering layers inside a
// building. Main thread only.
class CharacterModelController : public Engine::Component, public Weapon::ITransparentNotifier {
public:
    static constexpr const char* WeaponContainerName = "WeaponContainer";

    // Editor fields: weaponContainer (child object of the character).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> weaponContainer;

    void Init(Players::PlayerController* player);
    // A copy of the preset's weapon template under the weapon container and its WeaponController; an empty Ref
    // (logged) when the preset has no weapon, the address is unknown or the template has no WeaponController.
    Engine::Task<Engine::Ref<Weapon::WeaponController>> SetupWeapon(
        std::shared_ptr<const Equipment::EquipmentPreset> preset);

    // Raised with (enable, immediate) as the character turns see-through or back, before anything else of it
    // changes, so the weapon in its hand fades with it.
    Engine::Event<bool, bool> TransparentUpdated;
    Engine::Event<bool, bool>& TransparentUpdatedEvent() override { return TransparentUpdated; }
    void Transparent(bool enable, bool immediate) { TransparentUpdated.Invoke(enable, immediate); }

    void ShowWeapon(bool isShow);
    bool IsWeaponShown() const { return isWeaponShown; }
    void ShowSeekerSign(bool isShow) { isSeekerSignShown = isShow; }
    bool IsSeekerSignShown() const { return isSeekerSignShown; }
    void SetActiveWarningSign(bool isActive, float timeout) {
        isWarningSignShown = isActive;
        warningSignTimeout = timeout;
    }
    bool IsWarningSignShown() const { return isWarningSignShown; }
    float WarningSignTimeout() const { return warningSignTimeout; }

    bool IsHidingObjectExist() const { return false; }
    // Replaces the prop the character wears with a copy of the prop template of that name.
    void LoadHidingObject(const std::string& name);
    // Body parts hidden, the prop shown.
    void ShowHidingObject();
    void ShowGhostSign(bool isShow) { isGhostSignShown = isShow; }
    bool IsGhostSignShown() const { return isGhostSignShown; }
    void SetActiveHidingObjectLightVfx(bool isDay) { isDayLight = isDay; }
    void ShowCharacter();
    void HideAllObject();
    bool IsCharacterShown() const { return isCharacterShown; }
    // Inside a building the character draws on the building's mapping layer; outside on its own again.
    void SetMappingLayer(bool isEnter, const std::string& mappingLayer);
    void SetBackupLayer();
    const std::string& MappingLayer() const { return mappingLayer; }

private:
    Engine::Transform* WeaponContainer();

    Engine::Ref<Players::PlayerController> player;
    Engine::Ref<Engine::GameObject> weaponObject;
    bool isWeaponShown = false;
    bool isSeekerSignShown = false;
    bool isGhostSignShown = false;
    bool isWarningSignShown = false;
    float warningSignTimeout = 0;
    bool isDayLight = true;
    bool isCharacterShown = true;
    int backupLayer = 0;
    std::string mappingLayer;
};

}  // namespace Korvel::Hushling::Character
