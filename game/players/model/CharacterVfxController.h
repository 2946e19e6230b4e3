#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/effects/VfxController.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Players {
class PlayerController;
class CharacterInteractionController;
}  // namespace Korvel::Hushling::Players
namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}
namespace Korvel::Hushling::Effects {
class Indicator;
}
namespace Korvel::Hushling::Weapon {
class WeaponType;
}

namespace Korvel::Hushling::Character {

// The character's own effects: the hit, death, transform and catching effects (pooled, one pending play per kind,
// each under its container and on its layer), the light, on at night unless the character is hit, hides as a prop
// or is a ghost, and the aim indicator of the local ranged seeker or ghost during the timed phases. Effects play
// through the shared routine runner hosted on this component, so a character that goes while a load is under way
// rents nothing. Main thread only.
class CharacterVfxController : public Effects::VfxController {
public:
    static constexpr std::string_view defaultPath = "Character/";
    // The gameplay states (PlayDay1, PreNight1, PlayNight1, PlayDay2) in which the aim indicator may show.
    static constexpr int showingAimIndicatorStates[] = {4, 5, 6, 7};

    CharacterVfxController();

    // Editor fields: hitVfxContainer, deadVfxContainer, characterLight, aimIndicator (paths in the template),
    // isDisableAimIndicator.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> hitVfxContainer;
    Engine::Ref<Engine::GameObject> deadVfxContainer;
    Engine::Ref<Engine::GameObject> characterLight;
    Engine::Ref<Effects::Indicator> aimIndicator;
    bool isDisableAimIndicator = true;

    const std::string deadPath;
    const std::string transToCharacterPath;
    const std::string transToObjectPath;

    using VfxController::Init;
    // The loader, the player, the shared runner, the player's gameplay controller (and its interaction rules when
    // they exist already), the light allowed off, the aim indicator bound.
    void Init(Players::PlayerController* player);
    // Follows the interaction rules' respawn and revive with the aim indicator (their rules are made after this
    // component is initialised).
    void SetInteractionController(Players::CharacterInteractionController* controller);
    // Removes the aim indicator's handlers, then releases the templates.
    void Dispose() override;

    void PlayHit();
    void PlayDead();
    void PlayTransToObject();
    void PlayTransToCharacter();
    void PlayCatchingEffect();
    // A load still under way is abandoned; an effect already playing finishes and returns to its pool by itself.
    void StopHit();
    void StopDead();
    void StopTrans();
    void StopCatchingEffect();

    // The loadout of the player who last hit this one: its hit and catching effects play here.
    void SetKillerEquipment(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
        killerEquipment = std::move(preset);
    }
    const std::shared_ptr<const Equipment::EquipmentPreset>& KillerEquipment() const { return killerEquipment; }

    // Whether the light may be on in this phase (night).
    bool isCharacterLightActive = false;
    void SetCharacterLightVfxActive(bool value) { isCharacterLightActive = value; }
    void SetActiveCharacterLight(bool isActive);
    bool IsCharacterLightOn() const { return isLightOn; }

    void SetActiveAimIndicator(bool isActive);
    void RefreshAimIndicatorVisibility();
    // The rule: the local player, the indicator enabled, not a hider, a state of showingAimIndicatorStates, a
    // ranged weapon.
    static bool IsAimIndicatorVisible(bool isLocalPlayer, bool isDisableAimIndicator, bool isHider,
                                      std::optional<int> state, const Weapon::WeaponType* weaponType);
    // Every state start but PreNight1, PlayNight1 and PlayDay2 (which keep the first day's visibility) refreshes.
    void OnGameplayStateStarted(int state);
    bool IsAimIndicatorShown() const;

    // The address an effect of the kind would play now ("" for none).
    std::string HitPath() const;
    std::string CatchingEffectPath() const;

private:
    enum class Kind { Hit, Dead, Trans, CatchingEffect, Count };

    void InitAimIndicator();
    void DisposeAimIndicator();
    void OnRespawnCompleted() { RefreshAimIndicatorVisibility(); }
    void OnReviveCompleted() { RefreshAimIndicatorVisibility(); }

    void Play(Kind kind, const std::string& path, const Engine::Ref<Engine::GameObject>& container);
    void Stop(Kind kind);
    void OnPlayVfx(Effects::VfxPoolObject<>* effect, const Engine::Ref<Engine::GameObject>& container,
                   const Engine::Vector3& position);
    // A name the game data gives that names no effect: logged once, plays nothing.
    bool IsPlayable(const std::string& path, std::string_view what);

    Engine::Ref<Players::PlayerController> playerController;
    Utilities::CoroutineHelper* coroutineHelper = nullptr;
    Engine::Ref<Engine::Component> coroutineHelperLiveness;
    Players::CharacterInteractionController* interactionController = nullptr;
    Gameplay::GameplayController* gameplayController = nullptr;
    Engine::Ref<Engine::Component> gameplayLiveness;
    Engine::RoutineHandle routines[static_cast<int>(Kind::Count)];
    std::shared_ptr<const Equipment::EquipmentPreset> killerEquipment;
    bool isLightOn = false;
    std::set<std::string, std::less<>> refusedNames;
};

}  // namespace Korvel::Hushling::Character
