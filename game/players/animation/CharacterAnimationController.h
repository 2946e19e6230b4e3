#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/players/animation/AnimationController.h"
#include "game/players/weapons/IActionStartedNotifier.h"
#include "platform/engine/Event.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Players {
class PlayerController;
class CharacterMovementController;
}  // namespace Korvel::Hushling::Players
namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}
namespace Korvel::Hushling::GameData {
class WeaponData;
}
namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}

namespace Korvel::Hushling::Character {

// The match character's animator driver: the locomotion speed, the actions (transform, catch, boost, die,
// respawn, revive) and the clip sets of the carried weapon, or of the killer's weapon for the death clip. The
// player controller initialises it and calls UpdateLogic every frame. Main thread only.
class CharacterAnimationController final : public Animation::AnimationController,
                                           public Weapon::IActionStartedNotifier {
public:
    static const int32_t moveSpeedKey;           // "move-speed", float
    static const int32_t deadTriggerKey;         // "hitdead-trigger"
    static const int32_t respawnTriggerKey;      // "respawn-trigger"
    static const int32_t toObjectTriggerKey;     // "toobj-trigger"
    static const int32_t toCharacterTriggerKey;  // "tocha-trigger"
    static const int32_t attackTriggerKey;       // "attack-trigger"
    static const int32_t reviveTriggerKey;       // "revive-trigger"
    static const int32_t boostTriggerKey;        // "itemcasting-trigger"
    static const int32_t idleStateNameKey;       // "Idle"
    static const int32_t attackStateNameKey;     // "Attack"
    // Cross-fade length as a fraction of the current state's length.
    static constexpr float defaultFadeDuration = 0.01f;

    // Raised with the action (an ActionInputType value) by PlayAnimation(key, actionState).
    Engine::Event<int32_t> PlayActionStarted;
    Engine::Event<int32_t>& PlayActionStartedEvent() override { return PlayActionStarted; }

    // Editor fields: animator, the suffix lists idleState, walkState, catchState, deadState, itemCastingState
    // (each turns one clip path into one path per suffix) and haveTransition (the idle state is reached by the
    // controller's own transitions, so PlayIdle leaves it alone).
    void Fields(Engine::FieldVisitor& visitor) override;

    // `player` (may be null: no locomotion) must outlive this component or be forgotten by Dispose.
    void Init(Players::PlayerController* player);
    void UpdateLogic();
    void LocomotionAnimation();
    void ResetLocomotionAnimation();
    void ResetAnimation();
    void PlayIdle();
    void PlayCatch();
    void PlayTransToObj();
    void PlayTransToCharacter();
    void PlayBoost();
    void PlayRespawn();
    void PlayRevive();
    // Restarts the death routine: the killer weapon's death clip is swapped in, then the death trigger fires
    // (also when the clip did not load). Without a killer weapon the trigger fires with the clips in place.
    void PlayDead(std::shared_ptr<const Equipment::EquipmentPreset> killerPreset);
    using AnimationController::PlayAnimation;
    void PlayAnimation(int32_t key, int32_t actionState);
    // Swaps in the default clip set (a hider) or the weapon's; runs on by itself.
    void PrepareAnimations(std::shared_ptr<const Equipment::EquipmentPreset> preset, bool isUseDefault);
    // Stops the death routine, forgets the player and releases the loaded clips.
    void Dispose() override;

    // An empty path gives nothing; no suffixes give the path; else the path followed by each suffix, in order.
    static std::vector<std::string> GetFullPaths(const std::string& animationPath,
                                                 const std::vector<std::string>& animationState);
    // The path lists of the clip sets (what the overrides below load).
    std::vector<std::string> DefaultAnimationPaths(const GameData::WeaponData& weapon) const;
    std::vector<std::string> WeaponAnimationPaths(const GameData::WeaponData& weapon) const;
    std::vector<std::string> DeadAnimationPaths(const GameData::WeaponData& weapon) const;

    Engine::Task<> OverrideAnimationsByDefault(std::shared_ptr<const GameData::WeaponData> weapon);
    Engine::Task<> OverrideAnimationsByWeapon(std::shared_ptr<const GameData::WeaponData> weapon);
    Engine::Task<> OverrideDeadAnimation(std::shared_ptr<const GameData::WeaponData> weapon);

    bool HaveTransition() const { return haveTransition; }

protected:
    void OnDestroy() override;

private:
    Engine::Routine PlayingDeadAnimation(std::shared_ptr<const Equipment::EquipmentPreset> preset);
    void CrossFade(int32_t stateHash);

    std::vector<std::string> idleState, walkState, catchState, deadState, itemCastingState;
    bool haveTransition = false;

    Engine::Ref<Utilities::CoroutineHelper> coroutineHelper;
    Players::CharacterMovementController* movementController = nullptr;
    Engine::RoutineHandle deadRoutine;
};

}  // namespace Korvel::Hushling::Character
