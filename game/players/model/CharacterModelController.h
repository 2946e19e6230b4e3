#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/match/view/ModelController.h"
#include "game/players/weapons/ITransparentNotifier.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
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
namespace Korvel::Hushling::HidingObject {
class HidingPropController;
}
namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}

namespace Korvel::Hushling::Character {

// What the character shows: its body or the prop a hider hides as (a copy of a prop template under
// "HidingObjectContainer"), the weapon in its hand (a copy of the loadout's weapon template under
// "WeaponContainer"), the seeker, ghost and warning signs, the see-through pulse of its body and the rendering
// layers inside a building. The warning sign waits on the shared routine runner, so it outlasts a deactivated
// character; a sign change that comes due after the character went touches nothing. Main thread only.
class CharacterModelController : public Model::ModelController, public Weapon::ITransparentNotifier {
public:
    static constexpr const char* WeaponContainerName = "WeaponContainer";
    static constexpr const char* HidingObjectContainerName = "HidingObjectContainer";

    // Editor fields: those of the model base, weaponContainer, hidingObjectContainer, dropPoint (child objects of
    // the character), characterModelParts (the objects of the body), warningSign, seekerSign, ghostSign.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> weaponContainer;
    Engine::Ref<Engine::GameObject> hidingObjectContainer;
    Engine::Ref<Engine::GameObject> dropPoint;
    std::vector<Engine::Ref<Engine::GameObject>> characterModelParts;
    Engine::Ref<Engine::GameObject> warningSign;
    Engine::Ref<Engine::GameObject> seekerSign;
    Engine::Ref<Engine::GameObject> ghostSign;

    using ModelController::Init;
    // The model base set up, the player kept, the renderers of the body's active parts made to fade, the body
    // shown. A new call starts over with the renderers the body has now.
    void Init(Players::PlayerController* player);
    // Where the character's boosters are dropped; null when the template has none.
    Engine::GameObject* DropPoint() const { return dropPoint.Get(); }
    // A copy of the preset's weapon template under the weapon container and its WeaponController; an empty Ref
    // (logged) when the preset has no weapon, the address is unknown or the template has no WeaponController.
    Engine::Task<Engine::Ref<Weapon::WeaponController>> SetupWeapon(
        std::shared_ptr<const Equipment::EquipmentPreset> preset);

    // Raised with (enable, immediate) as the character turns see-through or back, before anything else of it
    // changes, so the weapon in its hand fades with it.
    Engine::Event<bool, bool> TransparentUpdated;
    Engine::Event<bool, bool>& TransparentUpdatedEvent() override { return TransparentUpdated; }
    // Raises TransparentUpdated, then pulses the body's see-through effect (or ends it).
    void Transparent(bool enable, bool immediate) override;

    void ShowWeapon(bool isShow);
    bool IsWeaponShown() const { return isWeaponShown; }
    void ShowSeekerSign(bool isShow);
    bool IsSeekerSignShown() const { return isSeekerSignShown; }
    // After `timeout` seconds of game time (at the earliest on the next frame) the warning sign is shown or
    // hidden; a new call replaces a change still waiting. A timeout that is not finite counts as 0.
    void SetActiveWarningSign(bool isActive, float timeout);
    // The warning sign as it stands (a change still waiting is not counted).
    bool IsWarningSignShown() const { return isWarningSignShown; }

    // A prop is worn.
    bool IsHidingObjectExist() const;
    // The prop worn; null when none.
    HidingObject::HidingPropController* HidingObject() const;
    // Replaces the prop the character wears with a copy of the prop template of that name, made asynchronously
    // under the prop container. A copy that arrives after the character went, or after a newer load began, is
    // destroyed at once; a name the catalogue does not know (or whose template is no prop) leaves no prop, logged
    // with the player's id. The copy is marked as the local player's own on the owner's client only.
    void LoadHidingObject(const std::string& name);
    // The latest prop load (an empty task before the first).
    const Engine::Task<>& HidingObjectLoading() const { return propLoading; }
    // Body parts hidden, the prop container shown.
    void ShowHidingObject();
    void ShowGhostSign(bool isShow);
    bool IsGhostSignShown() const { return isGhostSignShown; }
    // Passed on to the prop's lights and obstacle when a prop is worn.
    void SetActiveHidingObjectLightVfx(bool isDay);
    void SetActiveHONavMeshObstacle(bool isActive);
    // Body parts shown, the prop container hidden.
    void ShowCharacter();
    // Body parts and prop container hidden.
    void HideAllObject();
    bool IsCharacterShown() const { return isCharacterShown; }
    bool IsHidingObjectShown() const { return isHidingObjectShown; }
protected:
    void OnDestroy() override;

private:
    static Engine::Routine WarningSignRoutine(Engine::Ref<CharacterModelController> self, bool isActive,
                                              float timeout);
    bool HelperAlive() const;
    Engine::Transform* WeaponContainer();
    Engine::Transform* HidingObjectContainer();
    void SetActiveObjects(bool isBodyShown, bool isPropShown);
    Engine::Task<> LoadHidingObjectAsync(std::string name, unsigned generation);

    Engine::Ref<Players::PlayerController> player;
    Engine::Ref<Engine::GameObject> weaponObject;
    Engine::Ref<HidingObject::HidingPropController> hidingObject;
    Engine::Task<> propLoading;
    unsigned propGeneration = 0;
    bool isHidingObjectShown = false;
    bool isWeaponShown = false;
    bool isSeekerSignShown = false;
    bool isGhostSignShown = false;
    bool isWarningSignShown = false;
    bool isCharacterShown = true;
    Utilities::CoroutineHelper* coroutineHelper = nullptr;
    Engine::Ref<Engine::Component> coroutineHelperLiveness;
    Engine::RoutineHandle warningSignRoutine;
};

}  // namespace Korvel::Hushling::Character
