/*
 * Runs the idle show of a showcase figure: it swaps in the clips of the equipped skin set, then
 * fires the showcase trigger again and again after random pauses. PlayIdle starts a routine on the
 * coroutine helper; that routine waits while the equipment is turned into a skin set, clip paths
 * and loaded clips, and only then enters its loop. Init must come first, since PlayIdle does
 * nothing without the helper.
 */
#include "game/players/animation/ShowcaseCharacterAnimationController.h"

#include <string>
#include <vector>

#include "game/core/utilities/CoroutineHelper.h"
#include "game/match/gamedata/ActionConfig.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/SkinData.h"
#include "game/players/equipment/EquipmentManager.h"
#include "platform/animation/Animator.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Random.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Character::ShowcaseCharacterAnimationController,
                            "Korvel.Hushling.Character.ShowcaseCharacterAnimationController")

namespace Korvel::Hushling::Character {

using Generic::NetworkBackend::PlayerEquipmentData;

const int32_t ShowcaseCharacterAnimationController::showcaseIdleStateNameKey =
    Platform::Animation::Animator::StringToHash("showcase-idle");

void ShowcaseCharacterAnimationController::Init(GameData::GameDataManager* gameData,
                                                Equipment::EquipmentManager* equipment) {
    AnimationController::Init();
    gameDataManager = gameData;
    equipmentManager = equipment;
    coroutineHelper = Engine::Ref<Utilities::CoroutineHelper>(Utilities::CoroutineHelper::Get());
    SetDelayValue();
}

void ShowcaseCharacterAnimationController::SetDelayValue() {
    if (gameDataManager == nullptr)
        return;
    // The delays are copied, so a later change of the config needs another call; without game data
    // they keep their present values.
    const GameData::ActionConfig& config = gameDataManager->GetActionConfigData();
    showcaseIdleMinDelay = config.ShowcaseIdleMinDelay;
    showcaseIdleMaxDelay = config.ShowcaseIdleMaxDelay;
}

void ShowcaseCharacterAnimationController::PlayIdle(const PlayerEquipmentData& equipmentPreset) {
    auto* helper = coroutineHelper.Get();
    if (helper == nullptr || IsDestroyed())
        return;
    // The old handle goes in and the new one is kept, so a repeated call replaces the loop instead
    // of adding a second. The routine gets its own clone because it runs on after this call
    // returns.
    idleRoutine = helper->Restart(idleRoutine, PlayIdleProcess(equipmentPreset.Clone()), this);
}

void ShowcaseCharacterAnimationController::PlayShowcaseIdle() {
    // The hash serves as a trigger key here, not as a state for Play, and the other triggers are
    // cleared first.
    PlayAnimation(showcaseIdleStateNameKey, true);
}

float ShowcaseCharacterAnimationController::RandomShowcaseIdleDelay() const {
    return Engine::Random::Range(showcaseIdleMinDelay, showcaseIdleMaxDelay);
}

Engine::Routine ShowcaseCharacterAnimationController::PlayIdleProcess(PlayerEquipmentData equipmentPreset) {
    auto preparing = PrepareAnimation(std::move(equipmentPreset));
    // The task is polled through a copy. It also completes when there is no equipment manager,
    // skin set or path, so the loop then starts with the clips already in place.
    Engine::WaitUntil prepared{[preparing] { return preparing.IsCompleted(); }};
    co_await prepared;
    // The loop has no exit of its own and runs until the routine is stopped from outside. The
    // pause comes before the play: with delays of 4 and 9, the first play falls 4 to 9 seconds
    // after the preparation.
    while (true) {
        // A zero pause still waits a frame, so the loop never spins within one.
        co_await Engine::WaitForSeconds{RandomShowcaseIdleDelay()};
        PlayShowcaseIdle();
    }
}

Engine::Task<> ShowcaseCharacterAnimationController::PrepareAnimation(PlayerEquipmentData equipmentPreset) {
    if (equipmentManager == nullptr)
        co_return;
    std::shared_ptr<const GameData::SkinSetData> skinSet = equipmentManager->GetFullSetSkinFromPreset(equipmentPreset);
    if (!skinSet)
        co_return;
    auto overriding = OverrideAnimationsBySkin(std::move(skinSet));
    co_await overriding;
}

Engine::Task<> ShowcaseCharacterAnimationController::OverrideAnimationsBySkin(
    std::shared_ptr<const GameData::SkinSetData> skinSet) {
    std::vector<std::string> paths;
    // An empty path is left out, so a set with only an idle path gives a list of one. With neither
    // path the animator's controller is not touched at all.
    for (std::string path : {skinSet->AnimationIdlePath(), skinSet->AnimationMvpPath()})
        if (!path.empty())
            paths.push_back(std::move(path));
    if (paths.empty())
        co_return;
    auto overriding = OverrideAnimation(std::move(paths));
    co_await overriding;
}

}  // namespace Korvel::Hushling::Character
