/*
 * Ties a character's components and match controllers together. With an agent, Init comes first
 * and then the awaited Setup; InitWithoutAgent covers both in one synchronous call. Both paths run
 * SetupControllers and then SubscribeEvent. After that HandleInput routes records, UpdateLogic
 * steps the controllers, and SetPlayerTeam refreshes booster, movement, weapon, warning sign and
 * camera when the side changes. OnDestroy disposes the parts and releases the state machines and
 * movement in order of dependence. Where an agent exists, it holds the pose and the shared
 * property, and its remote calls carry the actions.
 */
#include "game/players/agents/PlayerController.h"

#include <algorithm>

#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayTeams.h"
#include "game/match/rules/TeamController.h"
#include "game/match/view/CameraController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/actions/StatusController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/agents/PlayerAgentController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/agents/PlayerRpcController.h"
#include "game/players/animation/CharacterAnimationController.h"
#include "game/players/builder/PlayerBuilder.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/equipment/EquipmentManager.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputData.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/model/CharacterVfxController.h"
#include "game/players/movement/CharacterMovementController.h"
#include "game/players/movement/PlayerMovementStateController.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "game/players/weapons/WeaponController.h"
#include "game/core/sound/SoundListenerController.h"
#include "game/stage/buildings/ExploreStageController.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace Korvel::Hushling::Players {

using ::Korvel::Utilities::SharedContext;
using Gameplay::GameplayTeams;

HUSHLING_REGISTER_COMPONENT(PlayerController, "Korvel.Hushling.Players.PlayerController")

namespace {
Equipment::EquipmentManager* Equipments() {
    auto* game = SharedContext::Get<MainGame::GameController>();
    return game != nullptr ? game->GetEquipmentManager() : nullptr;
}
}  // namespace

PlayerController::PlayerController() = default;

// After OnDestroy has run both steps find nothing to do; they matter for a player that goes
// without it. Resetting the machine in the body, ahead of member destruction, keeps the
// interaction rules alive while the states let go.
PlayerController::~PlayerController() {
    UnsubscribeEvent();
    // The states end their actions on the interaction rules as they go.
    actionStateController.reset();
}

void PlayerController::Fields(Engine::FieldVisitor& visitor) {
    visitor("characterRigidbody", characterRigidbody);
    visitor("animationController", animationController);
    visitor("collisionController", collisionController);
    visitor("modelController", modelController);
    visitor("vfxController", vfxController);
    visitor("soundListenerController", soundListenerController);
}

void PlayerController::Init(std::string id, std::string name, PlayerAgentController* agent) {
    playerId = std::move(id);
    playerName = std::move(name);
    playerAgent.Reset(agent);
    // Stays true after the agent is destroyed, which playerAgent alone could not tell from never
    // having had one.
    hasAgent = agent != nullptr;
    gameplayController = SharedContext::Get<Gameplay::GameplayController>();
    // Watches the object behind gameplayController, a raw pointer that does not turn null by
    // itself.
    gameplayLiveness.Reset(gameplayController);
    statsTracker = std::make_unique<CharacterStatsTracker>(*this, gameplayController);
}

// Takes the team and gameplay controllers from the caller and leaves out the pose, listener and
// weapon steps of Setup, so nothing has to be awaited.
void PlayerController::InitWithoutAgent(std::string id, bool isLocal, Team::TeamController* teams,
                                        Gameplay::GameplayController* gameplay) {
    playerId = std::move(id);
    isLocalWithoutAgent = isLocal;
    teamController = teams;
    gameplayController = gameplay;
    gameplayLiveness.Reset(gameplay);
    statsTracker = std::make_unique<CharacterStatsTracker>(*this, gameplayController);
    SetupControllers();
    SubscribeEvent();
}

Engine::Task<> PlayerController::Setup(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    auto keepAlive = KeepAlive();
    // The character stands at its agent's origin; the agent carries the player's pose.
    transform().SetLocalPosition({0, 0, 0});
    // The preset and the team controller are stored before SetupControllers, because the
    // SetPlayerTeam call inside it reads both.
    equipmentPreset = preset;
    if (gameplayController != nullptr)
        teamController = gameplayController->GetTeamController();
    SetupControllers();
    // For the local player the main camera's listener is switched off before the character's own
    // is turned on, so sound is heard from the character and the two do not compete. Other
    // players' listeners are initialised but not turned on.
    if (IsLocalPlayer()) {
        if (auto* camera = Gameplay::CameraController::MainCamera())
            if (auto* listener = camera->gameObject()->GetComponent<Platform::Audio::AudioListener>())
                listener->SetEnabled(false);
        if (auto* listener = soundListenerController.Get()) {
            listener->Init(gameObject());
            listener->TurnOnListener();
        }
    } else if (auto* listener = soundListenerController.Get()) {
        listener->Init(gameObject());
    }
    auto arming = SetupWeapon(preset);
    co_await arming;
    // Leaving here keeps a player destroyed during the wait from subscribing to events.
    if (IsDestroyed())
        co_return;
    if (auto* model = ModelController())
        model->SetBackupLayer();
    SubscribeEvent();
}

// Can run again on the same player, replacing the controllers it made before. The order follows
// the dependencies: the action machine takes the movement machine's pointer and works on the
// interaction rules, and the team and sign calls at the end use controllers created above them.
void PlayerController::SetupControllers() {
    statusController = std::make_unique<StatusController>(this);
    movementController = std::make_unique<CharacterMovementController>(*this, gameplayController);
    if (auto* vfx = VfxController())
        vfx->Init(this);
    if (auto* model = ModelController())
        model->Init(this);
    if (auto* animation = AnimationController())
        animation->Init(this);
    // The effects let go of the rules they follow before those rules are replaced.
    if (auto* vfx = VfxController())
        vfx->SetInteractionController(nullptr);
    if (interactionController != nullptr)
        interactionController->Dispose();
    interactionController = std::make_unique<CharacterInteractionController>(*this);
    // Null is passed once the gameplay controller has gone, so the rules are not handed a dangling
    // pointer.
    interactionController->Init(this, gameplayLiveness ? gameplayController : nullptr);
    if (auto* vfx = VfxController())
        vfx->SetInteractionController(interactionController.get());
    movementStateController = std::make_unique<PlayerMovementStateController>(*this);
    actionStateController = std::make_unique<PlayerActionStateController>(*this, movementStateController.get());
    SetPlayerTeam();
    SetPlayerSign();
}

// The flag lets this be called again without subscribing twice, and pairs it with
// UnsubscribeEvent.
void PlayerController::SubscribeEvent() {
    if (isSubscribed)
        return;
    isSubscribed = true;
    if (teamController != nullptr)
        teamController->PlayerTeamChanged.Subscribe(this, &PlayerController::OnPlayerTeamChanged);
    if (IsLocalPlayer() && gameplayController != nullptr)
        if (auto* explore = gameplayController->GetExploreStageController()) {
            // Remembers which controller was subscribed to, so UnsubscribeEvent can reach it
            // without going through the gameplay controller, which may be gone by then.
            exploreSubscription.Reset(explore);
            explore->ExploreStarted.Subscribe(this, &PlayerController::OnExploreStarted);
            explore->ExploreEnded.Subscribe(this, &PlayerController::OnExploreEnded);
        }
}

void PlayerController::UnsubscribeEvent() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (teamController != nullptr)
        teamController->PlayerTeamChanged.Unsubscribe(this, &PlayerController::OnPlayerTeamChanged);
    if (auto* explore = static_cast<Stage::ExploreStageController*>(exploreSubscription.Get())) {
        explore->ExploreStarted.Unsubscribe(this, &PlayerController::OnExploreStarted);
        explore->ExploreEnded.Unsubscribe(this, &PlayerController::OnExploreEnded);
    }
    exploreSubscription.Reset();
}

// Can be called early and again from OnDestroy; the flag turns the second call into a no-op.
// Events are cut first, so that none reaches a player whose parts are already disposed. The
// controller objects themselves stay allocated.
void PlayerController::Dispose() {
    if (isDisposed)
        return;
    isDisposed = true;
    UnsubscribeEvent();
    if (auto* vfx = VfxController())
        vfx->Dispose();
    if (auto* animation = AnimationController())
        animation->Dispose();
    if (auto* weapon = WeaponController())
        weapon->Dispose();
    if (interactionController != nullptr)
        interactionController->Dispose();
}

void PlayerController::OnDestroy() {
    Dispose();
    // The controllers go now, while the gameplay controller they subscribe to can still be told; one that went
    // first took its events with it, so there is nothing left to unsubscribe from.
    if (!gameplayLiveness && movementController != nullptr)
        movementController->ForgetGameplayController();
    // The states end their actions on the interaction rules as they go.
    actionStateController.reset();
    // The action machine goes before this one because its states hold a pointer to it.
    movementStateController.reset();
    movementController.reset();
}

PlayerAgentController* PlayerController::PlayerAgent() const {
    return playerAgent.Get();
}

// Once its agent is gone a player no longer counts as local; isLocalWithoutAgent is read only for
// one that has no agent by design.
bool PlayerController::IsLocalPlayer() const {
    if (!hasAgent)
        return isLocalWithoutAgent;
    auto* agent = playerAgent.Get();
    return agent != nullptr && agent->IsLocalPlayer();
}

Weapon::WeaponController* PlayerController::WeaponController() const {
    return weaponController.Get();
}
Character::CharacterModelController* PlayerController::ModelController() const {
    return modelController.Get();
}
Character::CharacterAnimationController* PlayerController::AnimationController() const {
    return animationController.Get();
}
Character::CharacterVfxController* PlayerController::VfxController() const {
    return vfxController.Get();
}
CharacterCollisionController* PlayerController::CollisionController() const {
    return collisionController.Get();
}

// The agent's property is the one its network stream reads and writes, so it comes first.
// ownProperty serves a player whose agent is missing or has no property.
Players::PlayerProperty& PlayerController::PlayerProperty() {
    auto* agent = playerAgent.Get();
    auto* property = agent != nullptr ? agent->PlayerProperty() : nullptr;
    return property != nullptr ? *property : ownProperty;
}

// The pose belongs to the agent, with the character resting at local zero beneath it, so moving a
// player means moving the agent. The position and rotation methods below go through here; writing
// to the character's own transform would separate it from its agent.
Engine::Transform& PlayerController::PoseTransform() const {
    auto* agent = playerAgent.Get();
    return agent != nullptr ? agent->transform() : const_cast<PlayerController*>(this)->transform();
}

Engine::Transform* PlayerController::GetTransform() const {
    return &PoseTransform();
}

Engine::Vector3 PlayerController::Position() const {
    return PoseTransform().position();
}

Engine::Quaternion PlayerController::Rotation() const {
    return PoseTransform().rotation();
}

void PlayerController::SetPosition(const Engine::Vector3& value) {
    PoseTransform().SetPosition(value);
}

void PlayerController::SetPositionAndRotation(const Engine::Vector3& world, const Engine::Quaternion& worldRotation) {
    PoseTransform().SetPositionAndRotation(world, worldRotation);
}

// Without interaction rules the answer is true, unlike the checks below, which answer false then.
bool PlayerController::IsInteractAble() const {
    return interactionController == nullptr ||
           (!interactionController->IsDying() && !interactionController->IsInteracting());
}

bool PlayerController::IsTransToHidingObject() const {
    return interactionController != nullptr && interactionController->IsTransToHidingObject();
}
bool PlayerController::IsTrabsAble() const {
    return interactionController != nullptr && interactionController->CanTrans();
}
bool PlayerController::IsSelectAble() const {
    return interactionController != nullptr && interactionController->CanSelect();
}
bool PlayerController::IsCatchAble() const {
    return interactionController != nullptr && interactionController->CanCatch();
}
bool PlayerController::IsHitAble() const {
    return interactionController != nullptr && interactionController->CanHit();
}
bool PlayerController::IsBoostAble() const {
    return interactionController != nullptr && interactionController->CanBoost();
}
bool PlayerController::IsRevivAble() const {
    return interactionController != nullptr && interactionController->CanRevive();
}

bool PlayerController::IsHidingObjectSelected() const {
    auto* model = ModelController();
    return model != nullptr && model->IsHidingObjectExist();
}

// Team and history decide together. A player who began as Hider and is now on Seeker is no longer
// on the first team, so IsSeeker is false and IsGhost true. One who began as Seeker and stayed
// gives the opposite, and a current Hider gives false for both.
bool PlayerController::IsSeeker() const {
    return currentPlayerTeam == Team::PlayerTeam::Seeker &&
           GameplayTeams::IsPlayerStillOnFirstTeam(teamController, playerId);
}

bool PlayerController::IsGhost() const {
    return currentPlayerTeam == Team::PlayerTeam::Seeker &&
           !GameplayTeams::IsPlayerStillOnFirstTeam(teamController, playerId);
}

void PlayerController::SetPlayerTeam() {
    Team::PlayerTeam team = GameplayTeams::GetTeam(teamController, playerId);
    if (team == Team::PlayerTeam::None || team == currentPlayerTeam)
        return;
    // The first assignment is no role change: None to Hider counts nothing, a later Hider to
    // Seeker counts one.
    if (currentPlayerTeam != Team::PlayerTeam::None)
        statsTracker->Hider().IncreasePlayerRoleChangeCount();
    // Stored before the updates below, since the weapon display and the ghost test read it.
    currentPlayerTeam = team;
    if (interactionController != nullptr)
        interactionController->UpdateCurrentBooster();
    if (movementController != nullptr)
        movementController->UpdateMovement();
    ShowWeapon(equipmentPreset);
    SetActiveWarningSign(IsScannerTarget(), 0);
    // The cameras show this client's own view, so only the local player switches them. A player
    // who starts as Seeker is neither ghost nor hider and leaves the camera as it is.
    if (!IsLocalPlayer() || gameplayController == nullptr || !gameplayLiveness)
        return;
    if (auto* cameras = gameplayController->GetCameraController()) {
        if (IsGhost())
            cameras->SwitchToGhostCam();
        else if (team == Team::PlayerTeam::Hider)
            cameras->SwitchToHiderCam();
    }
}

// The preset is an argument because SetupWeapon may be showing one that equipmentPreset does not
// hold yet. The weapon is made visible here for a seeker only, not for hiders or ghosts.
void PlayerController::ShowWeapon(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    if (auto* animation = AnimationController())
        animation->PrepareAnimations(preset, currentPlayerTeam == Team::PlayerTeam::Hider);
    if (auto* model = ModelController())
        model->ShowWeapon(IsSeeker());
}

void PlayerController::SetPlayerSign() {
    SetActiveWarningSign(IsScannerTarget(), 0);
    SetSeekerSign();
}

void PlayerController::SetSeekerSign() {
    if (auto* model = ModelController())
        model->ShowSeekerSign(IsSeeker());
}

void PlayerController::SetActiveWarningSign(bool isActive, float timeout) {
    isWarningSignShown = isActive;
    warningSignTimeout = timeout;
    if (auto* model = ModelController())
        model->SetActiveWarningSign(isActive, timeout);
}

void PlayerController::SetActiveLightVfx(bool isDay) {
    if (auto* vfx = VfxController())
        vfx->isCharacterLightActive = !isDay;
    if (auto* model = ModelController())
        model->SetActiveHidingObjectLightVfx(isDay);
    SetActiveCharacterLight();
}

void PlayerController::SetActiveCharacterLight() {
    if (auto* vfx = VfxController())
        vfx->SetActiveCharacterLight(!IsTransToHidingObject() && !IsGhost());
}

void PlayerController::ShowCharacter() {
    if (auto* model = ModelController()) {
        model->ShowCharacter();
        model->ShowWeapon(true);
    }
    if (movementController != nullptr)
        movementController->SetNavMeshObstacle(true);
}

void PlayerController::HideCharacter() {
    if (auto* model = ModelController())
        model->HideAllObject();
    // The navigation obstacle goes off together with the visible character, so a hidden one does
    // not block paths.
    if (movementController != nullptr)
        movementController->SetNavMeshObstacle(false);
}

// Fixes the usable amount on the first request: owned 5 with a UseLimit of 3 stores 3. After
// ReduceBoosterAmount takes 1, the stored 2 is returned and the owned amount is not read again.
// The call also makes the booster current for GetCurrentBoosterAmount and ReduceBoosterAmount, so
// it has to come before them. With no booster it gives null and 0, and leaves the current id as it
// was.
std::shared_ptr<const GameData::BoosterData> PlayerController::GetCurrentBooster(bool isSeeker, int& amount) {
    auto booster = equipmentPreset != nullptr
                       ? equipmentPreset->GetBooster(isSeeker ? Team::PlayerTeam::Seeker : Team::PlayerTeam::Hider)
                       : nullptr;
    if (booster == nullptr) {
        amount = 0;
        return nullptr;
    }
    currentBoosterId = booster->ID;
    if (auto stored = boosterAmount.find(booster->ID); stored != boosterAmount.end()) {
        amount = stored->second;
        return booster;
    }
    auto owned = ownedBoosterAmount.find(booster->ID);
    if (owned == ownedBoosterAmount.end()) {
        // -1 marks an amount that is not known. It is not stored, so an owned amount set later
        // still takes effect on the next call.
        amount = -1;
        return booster;
    }
    amount = std::min(owned->second, booster->UseLimit);
    boosterAmount[booster->ID] = amount;
    return booster;
}

int PlayerController::GetCurrentBoosterAmount() const {
    auto stored = boosterAmount.find(currentBoosterId);
    return stored != boosterAmount.end() ? stored->second : -1;
}

// Works on the booster last returned by GetCurrentBooster. If that one has no stored amount,
// nothing is reduced and the result is -1.
int PlayerController::ReduceBoosterAmount(int amount) {
    auto stored = boosterAmount.find(currentBoosterId);
    if (stored == boosterAmount.end())
        return -1;
    stored->second -= amount;
    return stored->second;
}

void PlayerController::ActiveBoosterEffect(bool isActive, const Booster::BoosterType* type,
                                           Utilities::Guid boosterActionId) {
    if (isExploring || (interactionController != nullptr && interactionController->IsDying()))
        return;
    auto* agent = playerAgent.Get();
    if (auto* rpc = agent != nullptr ? agent->GetPlayerRpcController() : nullptr)
        rpc->ActiveBoosterEffect(isActive, type, boosterActionId);
}

void PlayerController::ChangeCharacterEquipment(const Generic::NetworkBackend::PlayerEquipmentData& data) {
    auto* equipment = Equipments();
    auto preset = equipment != nullptr ? equipment->CreateMatchPreset(data) : nullptr;
    if (preset == nullptr)
        return;
    // Each part is compared with the preset still in use, so a change of skin alone leaves the
    // weapon object in place. With no earlier preset both are applied. equipmentPreset is replaced
    // last because the comparisons need the old one.
    if (equipmentPreset == nullptr || Equipment::EquipmentManager::IsWeaponDifferent(*equipmentPreset, *preset))
        ChangeCharacterWeapon(preset);
    if (equipmentPreset == nullptr || Equipment::EquipmentManager::IsSkinDifferent(*equipmentPreset, *preset))
        ChangeCharacterSkin(data);
    equipmentPreset = std::move(preset);
}

// Not awaited: the call can return while the weapon is still being made, and WeaponController()
// may be null until then.
void PlayerController::ChangeCharacterWeapon(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    auto arming = SetupWeapon(std::move(preset));
    (void)arming;
}

void PlayerController::ChangeCharacterSkin(const Generic::NetworkBackend::PlayerEquipmentData& data) {
    auto* game = SharedContext::Get<MainGame::GameController>();
    auto* builder = game != nullptr ? game->GetPlayerBuilder() : nullptr;
    if (builder == nullptr)
        return;
    auto dressing = builder->UpdateCharacterAvatar(Engine::Ref<Engine::GameObject>(gameObject()), data);
    (void)dressing;
}

// The old weapon is disposed and its object destroyed before the new one is requested, and the
// reference is cleared, so WeaponController() does not give out the old one during the waits.
Engine::Task<> PlayerController::SetupWeapon(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    auto keepAlive = KeepAlive();
    if (auto* old = weaponController.Get()) {
        old->Dispose();
        Engine::Object::Destroy(old->gameObject());
    }
    weaponController.Reset();
    if (auto* collision = CollisionController())
        collision->Init(preset);
    if (auto* model = ModelController()) {
        auto making = model->SetupWeapon(preset);
        Engine::Ref<Weapon::WeaponController> made = co_await making;
        if (IsDestroyed())
            co_return;
        weaponController = made;
        if (auto* weapon = weaponController.Get()) {
            weapon->Init(this);
            auto seating = weapon->SetTransformToVfx();
            co_await seating;
            if (IsDestroyed())
                co_return;
        }
    }
    // Runs after the waits, so visibility and animations fit the team the player has now, which
    // may differ from the one at the start. It also runs when no weapon was made.
    ShowWeapon(preset);
}

bool PlayerController::IsClue() const {
    return IsHider() && !interactionController->IsDying();
}

bool PlayerController::IsScannerTarget() const {
    return IsHider() && interactionController != nullptr && !interactionController->IsDying() &&
           triggerScannerCount > 0;
}

// With an agent the change goes out as a remote call; without one it is applied directly. A player
// whose agent has vanished does neither. The result is read at once and may not show a remote
// change yet.
bool PlayerController::SetTriggerScannerArea(bool isActive, float timeout) {
    if (!IsDestroyed()) {
        auto* agent = playerAgent.Get();
        auto* rpc = agent != nullptr ? agent->GetPlayerRpcController() : nullptr;
        if (rpc != nullptr)
            rpc->TriggerScannerArea(isActive, timeout);
        else if (!hasAgent)
            TriggerScannerArea(isActive, timeout);
    }
    return IsScannerTarget();
}

// A count and not a flag, because areas can overlap: entering two and leaving one goes 1, 2, 1,
// and the player stays a target. Each enter has to be matched by one leave for the count to return
// to 0.
void PlayerController::TriggerScannerArea(bool isActive, float timeout) {
    triggerScannerCount += isActive ? 1 : -1;
    SetActiveWarningSign(IsScannerTarget(), timeout);
}

void PlayerController::SetTriggerBuilding(bool isEnter, const std::string& mappingLayer) {
    if (auto* model = ModelController())
        model->SetMappingLayer(isEnter, mappingLayer);
}

// Movement is applied on this client at once, while actions go out through the agent's remote
// calls and are not fed to the machine here. Only a player set up without an agent runs them
// directly; if the agent has gone, the action is dropped.
void PlayerController::HandleInput(const GameInput::InputData& record) {
    // Null before SetupControllers and after OnDestroy. actionStateController is created and
    // released alongside it, so this test covers both.
    if (movementStateController == nullptr)
        return;
    if (const auto* movement = dynamic_cast<const GameInput::MovementInputData*>(&record)) {
        movementStateController->HandleInput(*movement);
        return;
    }
    const auto* action = dynamic_cast<const GameInput::ActionInputData*>(&record);
    if (action == nullptr)
        return;
    auto* agent = playerAgent.Get();
    if (auto* rpc = agent != nullptr ? agent->GetPlayerRpcController() : nullptr) {
        rpc->PlayerSendInputData(*action);
        return;
    }
    if (!hasAgent)
        actionStateController->HandleInput(&record);
}

void PlayerController::UpdateLogic() {
    if (movementController == nullptr)
        return;
    ++updateCount;
    actionStateController->LogicUpdate();
    movementController->UpdateLogic(Engine::Time::DeltaTime());
    interactionController->UpdateLogic();
    // Comes last, so the animation works from this update's movement and interaction results.
    if (auto* animation = AnimationController())
        animation->UpdateLogic();
}

// Moving the machines to Idle and Ready leaves their current states, which is how a running action
// gets ended. Team, equipment and stored booster amounts are not touched directly here.
void PlayerController::Reset() {
    if (movementController == nullptr)
        return;
    movementController->Reset();
    movementStateController->ChangeState(PlayerMovementStateController::State::Idle);
    actionStateController->Reset();
    if (auto* animation = AnimationController())
        animation->ResetLocomotionAnimation();
    statsTracker->Reset();
}

}  // namespace Korvel::Hushling::Players
