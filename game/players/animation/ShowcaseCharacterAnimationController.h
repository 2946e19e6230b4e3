#pragma once

#include <cstdint>
#include <memory>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/players/animation/AnimationController.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::GameData {
class GameDataManager;
struct SkinSetData;
}  // namespace Korvel::Hushling::GameData
namespace Korvel::Hushling::Equipment {
class EquipmentManager;
}
namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}

namespace Korvel::Hushling::Character {

// The showcase figure's animator driver: an idle loop that fires "showcase-idle" at random pauses from the game
// configuration, after swapping in the figure's complete skin set's own showcase-idle and best-player clips. One
// loop per figure, hosted on this component, so it ends with the figure. Main thread only.
class ShowcaseCharacterAnimationController final : public Animation::AnimationController {
public:
    static const int32_t showcaseIdleStateNameKey;  // "showcase-idle", fired as a trigger

    // Both must outlive this component.
    void Init(GameData::GameDataManager* gameData, Equipment::EquipmentManager* equipment);
    void Setup() { SetDelayValue(); }
    void SetDelayValue();
    // Restarts the idle loop for that loadout.
    void PlayIdle(const Generic::NetworkBackend::PlayerEquipmentData& equipmentPreset);
    void PlayShowcaseIdle();
    // Between the two delays, both included.
    float RandomShowcaseIdleDelay() const;
    Engine::Task<> PrepareAnimation(Generic::NetworkBackend::PlayerEquipmentData equipmentPreset);
    Engine::Task<> OverrideAnimationsBySkin(std::shared_ptr<const GameData::SkinSetData> skinSet);

    float ShowcaseIdleMinDelay() const { return showcaseIdleMinDelay; }
    float ShowcaseIdleMaxDelay() const { return showcaseIdleMaxDelay; }

private:
    Engine::Routine PlayIdleProcess(Generic::NetworkBackend::PlayerEquipmentData equipmentPreset);

    GameData::GameDataManager* gameDataManager = nullptr;
    Equipment::EquipmentManager* equipmentManager = nullptr;
    Engine::Ref<Utilities::CoroutineHelper> coroutineHelper;
    float showcaseIdleMinDelay = 0.0f;
    float showcaseIdleMaxDelay = 0.0f;
    Engine::RoutineHandle idleRoutine;
};

}  // namespace Korvel::Hushling::Character
