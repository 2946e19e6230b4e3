#include "game/players/animation/CharacterAnimationController.h"

#include "game/core/utilities/AnimatorExtension.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/movement/CharacterMovementController.h"
#include "platform/animation/Animator.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Character::CharacterAnimationController,
                            "Korvel.Hushling.Character.CharacterAnimationController")

namespace Korvel::Hushling::Character {

using Platform::Animation::Animator;

const int32_t CharacterAnimationController::moveSpeedKey = Animator::StringToHash("move-speed");
const int32_t CharacterAnimationController::deadTriggerKey = Animator::StringToHash("hitdead-trigger");
const int32_t CharacterAnimationController::respawnTriggerKey = Animator::StringToHash("respawn-trigger");
const int32_t CharacterAnimationController::toObjectTriggerKey = Animator::StringToHash("toobj-trigger");
const int32_t CharacterAnimationController::toCharacterTriggerKey = Animator::StringToHash("tocha-trigger");
const int32_t CharacterAnimationController::attackTriggerKey = Animator::StringToHash("attack-trigger");
const int32_t CharacterAnimationController::reviveTriggerKey = Animator::StringToHash("revive-trigger");
const int32_t CharacterAnimationController::boostTriggerKey = Animator::StringToHash("itemcasting-trigger");
const int32_t CharacterAnimationController::idleStateNameKey = Animator::StringToHash("Idle");
const int32_t CharacterAnimationController::attackStateNameKey = Animator::StringToHash("Attack");

void CharacterAnimationController::Fields(Engine::FieldVisitor& v) {
    AnimationController::Fields(v);
    v("idleState", idleState);
    v("walkState", walkState);
    v("catchState", catchState);
    v("deadState", deadState);
    v("itemCastingState", itemCastingState);
    v("haveTransition", haveTransition);
}

void CharacterAnimationController::Init(Players::PlayerController* player) {
    AnimationController::Init();
    movementController = player != nullptr ? player->MovementController() : nullptr;
    coroutineHelper = Engine::Ref<Utilities::CoroutineHelper>(Utilities::CoroutineHelper::Get());
}

void CharacterAnimationController::UpdateLogic() {
    LocomotionAnimation();
}

void CharacterAnimationController::LocomotionAnimation() {
    Animator* target = GetAnimator();
    if (target == nullptr || movementController == nullptr)
        return;
    float sprint = movementController->SprintSpeed();
    // A role without speeds yet (sprint 0) stands still rather than feeding the animator a division by zero.
    float speed = movementController->IsCrouching() || sprint <= 0.0f
                      ? 0.0f
                      : movementController->CurrentMoveSpeed() / sprint;
    target->SetFloat(moveSpeedKey, speed);
}

void CharacterAnimationController::ResetLocomotionAnimation() {
    if (Animator* target = GetAnimator())
        target->SetFloat(moveSpeedKey, 0.0f);
}

void CharacterAnimationController::ResetAnimation() {
    if (Animator* target = GetAnimator())
        Utilities::AnimatorExtension::ResetAllTriggers(target);
}

void CharacterAnimationController::CrossFade(int32_t stateHash) {
    if (Animator* target = GetAnimator())
        target->CrossFade(stateHash, defaultFadeDuration);
}

void CharacterAnimationController::PlayIdle() {
    if (!haveTransition)
        CrossFade(idleStateNameKey);
}

void CharacterAnimationController::PlayCatch() {
    CrossFade(attackStateNameKey);
}

void CharacterAnimationController::PlayTransToObj() {
    PlayAnimation(toObjectTriggerKey, true);
}

void CharacterAnimationController::PlayTransToCharacter() {
    PlayAnimation(toCharacterTriggerKey, true);
}

void CharacterAnimationController::PlayBoost() {
    PlayAnimation(boostTriggerKey, true);
}

void CharacterAnimationController::PlayRespawn() {
    PlayAnimation(respawnTriggerKey, false);
}

void CharacterAnimationController::PlayRevive() {
    PlayAnimation(reviveTriggerKey, false);
}

void CharacterAnimationController::PlayAnimation(int32_t key, int32_t actionState) {
    PlayActionStarted.Invoke(actionState);
    PlayAnimation(key, true);
}

void CharacterAnimationController::PlayDead(std::shared_ptr<const Equipment::EquipmentPreset> killerPreset) {
    if (!coroutineHelper)
        coroutineHelper = Engine::Ref<Utilities::CoroutineHelper>(Utilities::CoroutineHelper::Get());
    if (!coroutineHelper || IsDestroyed())
        return;
    deadRoutine = coroutineHelper->Restart(deadRoutine, PlayingDeadAnimation(std::move(killerPreset)), this);
}

Engine::Routine CharacterAnimationController::PlayingDeadAnimation(
    std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    std::shared_ptr<const GameData::WeaponData> weapon = preset ? preset->Weapon() : nullptr;
    if (weapon) {
        auto task = OverrideDeadAnimation(weapon);
        Engine::WaitUntil ended{[task] { return task.IsCompleted(); }};
        co_await ended;
    }
    PlayAnimation(deadTriggerKey, true);
}

std::vector<std::string> CharacterAnimationController::GetFullPaths(const std::string& animationPath,
                                                                    const std::vector<std::string>& animationState) {
    if (animationPath.empty())
        return {};
    if (animationState.empty())
        return {animationPath};
    std::vector<std::string> paths;
    paths.reserve(animationState.size());
    for (const auto& suffix : animationState)
        paths.push_back(animationPath + suffix);
    return paths;
}

namespace {
void Append(std::vector<std::string>& to, std::vector<std::string> from) {
    for (auto& path : from)
        to.push_back(std::move(path));
}
}  // namespace

std::vector<std::string> CharacterAnimationController::DefaultAnimationPaths(const GameData::WeaponData& weapon) const {
    std::vector<std::string> paths;
    Append(paths, GetFullPaths(weapon.DefaultAnimationIdlePath(), idleState));
    Append(paths, GetFullPaths(weapon.DefaultAnimationWalkPath(), walkState));
    Append(paths, GetFullPaths(weapon.DefaultAnimationItemCastingPath(), itemCastingState));
    return paths;
}

std::vector<std::string> CharacterAnimationController::WeaponAnimationPaths(const GameData::WeaponData& weapon) const {
    std::vector<std::string> paths;
    Append(paths, GetFullPaths(weapon.AnimationIdlePath(), idleState));
    Append(paths, GetFullPaths(weapon.AnimationWalkPath(), walkState));
    Append(paths, GetFullPaths(weapon.AnimationCatchPath(), catchState));
    Append(paths, GetFullPaths(weapon.AnimationItemCastingPath(), itemCastingState));
    return paths;
}

std::vector<std::string> CharacterAnimationController::DeadAnimationPaths(const GameData::WeaponData& weapon) const {
    return GetFullPaths(weapon.AnimationDeadPath(), deadState);
}

Engine::Task<> CharacterAnimationController::OverrideAnimationsByDefault(
    std::shared_ptr<const GameData::WeaponData> weapon) {
    auto overriding = OverrideAnimation(DefaultAnimationPaths(*weapon));
    co_await overriding;
}

Engine::Task<> CharacterAnimationController::OverrideAnimationsByWeapon(
    std::shared_ptr<const GameData::WeaponData> weapon) {
    auto overriding = OverrideAnimation(WeaponAnimationPaths(*weapon));
    co_await overriding;
}

Engine::Task<> CharacterAnimationController::OverrideDeadAnimation(std::shared_ptr<const GameData::WeaponData> weapon) {
    auto overriding = OverrideAnimation(DeadAnimationPaths(*weapon));
    co_await overriding;
}

void CharacterAnimationController::PrepareAnimations(std::shared_ptr<const Equipment::EquipmentPreset> preset,
                                                     bool isUseDefault) {
    std::shared_ptr<const GameData::WeaponData> weapon = preset ? preset->Weapon() : nullptr;
    if (!weapon)
        return;
    // Nobody waits: an unobserved failure is logged by the task itself.
    Engine::Task<> running =
        isUseDefault ? OverrideAnimationsByDefault(std::move(weapon)) : OverrideAnimationsByWeapon(std::move(weapon));
    (void)running;
}

void CharacterAnimationController::Dispose() {
    if (auto* helper = coroutineHelper.Get())
        helper->Stop(deadRoutine, this);
    deadRoutine = {};
    movementController = nullptr;
    AnimationController::Dispose();
}

void CharacterAnimationController::OnDestroy() {
    // The routine hosted here ends with this component; the shared helper may already be gone at shutdown.
    deadRoutine = {};
    coroutineHelper = {};
    movementController = nullptr;
    AnimationController::Dispose();
}

}  // namespace Korvel::Hushling::Character
