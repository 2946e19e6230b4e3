/*
 * Runs a decoy booster from its making to its end. The master's action makes the network object;
 * when it reaches a client, SetController starts Arrive, which loads the prop, enables the
 * components and activates the use. On the master a walk and a hitbox check are also built, and
 * BoosterActivating then steers the decoy and looks for an active hitbox touching it. A detected
 * hitbox goes back to the action through the HitboxDetected event. The warning sign takes its own
 * path: a request waits for the agent's remote calls to be wired, is sent, and is counted where it
 * arrives.
 */
#include "game/stage/boosters/DecoyController.h"

#include <algorithm>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/match/rules/HidingPropController.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/match/view/CameraController.h"
#include "game/match/view/LayerController.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterRpcController.h"
#include "game/stage/boosters/BoosterType.h"
#include "game/stage/boosters/IHitboxHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"

namespace Korvel::Hushling::Booster {

using ::Korvel::Utilities::SharedContext;

HUSHLING_REGISTER_COMPONENT(DecoyCollisionController, "Korvel.Hushling.Booster.DecoyCollisionController")
HUSHLING_REGISTER_COMPONENT(DecoyController, "Korvel.Hushling.Booster.DecoyController")

// --- DecoyCollisionController ---

void DecoyCollisionController::Fields(Engine::FieldVisitor& visitor) {
    visitor("colliderHelper", colliderHelper);
    visitor("decoyCollider", decoyCollider);
}

void DecoyCollisionController::Init() {
    if (auto* helper = colliderHelper.Get())
        helper->Clear();
    Subscribe();
}

void DecoyCollisionController::Subscribe() {
    // Without this guard a second Init would attach the handlers twice, and one entering hitbox
    // would be listed twice.
    if (isSubscribed)
        return;
    isSubscribed = true;
    if (auto* helper = colliderHelper.Get()) {
        helper->TriggerEntered().Subscribe(this, &DecoyCollisionController::OnEntered);
        helper->TriggerExited().Subscribe(this, &DecoyCollisionController::OnExited);
    }
}

void DecoyCollisionController::Unsubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (auto* helper = colliderHelper.Get()) {
        helper->TriggerEntered().Unsubscribe(this, &DecoyCollisionController::OnEntered);
        helper->TriggerExited().Unsubscribe(this, &DecoyCollisionController::OnExited);
    }
}

void DecoyCollisionController::Dispose() {
    // The entries go too, so a later VerifyHitboxActivated finds nothing to report.
    hitboxList.clear();
    Unsubscribe();
}

void DecoyCollisionController::EnableCollider() {
    if (auto* collider = decoyCollider.Get())
        collider->SetEnabled(true);
}

// Adds one entry per enter and takes one off per exit, so two enters of the same hitbox need two
// exits before it is gone. An object without a handler follows the same rule with an empty
// reference: its enter adds an empty entry, and its exit compares null with null and erases the
// first empty one.
void DecoyCollisionController::HitboxTriggerDecoy(Engine::GameObject* object, bool isEnter) {
    IHitboxHandler* handler = object != nullptr ? object->GetComponent<IHitboxHandler>() : nullptr;
    auto* component = dynamic_cast<Engine::Component*>(handler);
    if (isEnter) {
        hitboxList.emplace_back(component);
        return;
    }
    auto it = std::find_if(hitboxList.begin(), hitboxList.end(),
                           [component](const Engine::Ref<Engine::Component>& entry) { return entry.Get() == component; });
    if (it != hitboxList.end())
        hitboxList.erase(it);
}

void DecoyCollisionController::VerifyHitboxActivated() {
    for (const auto& entry : hitboxList) {
        auto* handler = dynamic_cast<IHitboxHandler*>(entry.Get());
        if (handler != nullptr && handler->IsHitboxActivated()) {
            if (!HitboxDetected.Empty())
                HitboxDetected.Invoke();
            // One active hitbox is enough for the frame. Returning here also leaves the loop
            // before its iterator is used again, which matters if a handler of the event ends the
            // decoy and Dispose clears the list.
            return;
        }
    }
}

// --- DecoyMovementController ---

DecoyMovementController::DecoyMovementController(Platform::Navigation::NavMeshAgent* agent,
                                                 Engine::Transform* transform, Platform::Render::Camera* camera,
                                                 float crouchingSpeed, float turnSpeed)
    : BaseMovementController(agent, transform != nullptr ? transform->gameObject() : nullptr),
      gameplayCamera(camera),
      decoyTransform(transform != nullptr ? transform->gameObject() : nullptr) {
    SetCurrentMoveSpeed(crouchingSpeed);
    turnSpeedInSec = turnSpeed;
    SetDefaultValue();
}

void DecoyMovementController::SetDefaultValue() {
    calculatePath = Platform::Navigation::NavMeshPath();
    objectTransform = decoyTransform;
    // Despite its name this holds a heading, not a point: the walk starts out the way the decoy
    // faces.
    if (auto* decoy = decoyTransform.Get())
        moveToPosition = decoy->transform().forward();
}

// Takes x along the camera's right and z along its forward, and drops y. With no camera the world
// axes stand in, so (2, 5, 3) becomes (2, 0, 3).
Engine::Vector3 DecoyMovementController::ConvertMovePosition(const Engine::Vector3& v) const {
    Engine::Vector3 right(1, 0, 0), forward(0, 0, 1);
    if (auto* camera = gameplayCamera.Get()) {
        right = camera->transform().right();
        forward = camera->transform().forward();
    }
    return right * v.x + forward * v.z;
}

// The three turns read the object's axes at the moment of the call, so a turn is relative to where
// the decoy faces now and not to its first heading. A missing object falls back to world axes.
Engine::Vector3 DecoyMovementController::TurnRight() const {
    auto* object = objectTransform.Get();
    return ConvertMovePosition(object != nullptr ? object->transform().right() : Engine::Vector3(1, 0, 0));
}

Engine::Vector3 DecoyMovementController::TurnLeft() const {
    auto* object = objectTransform.Get();
    return ConvertMovePosition(object != nullptr ? object->transform().right() * -1.0f : Engine::Vector3(-1, 0, 0));
}

Engine::Vector3 DecoyMovementController::TurnBack() const {
    auto* object = objectTransform.Get();
    return ConvertMovePosition(object != nullptr ? object->transform().forward() * -1.0f : Engine::Vector3(0, 0, -1));
}

// Compares with the position Move stored just before the last step, so the distance is what that
// step really covered. At or under stopMovementRatio the decoy counts as stuck.
bool DecoyMovementController::IsCrashSomething() const {
    auto* object = objectTransform.Get();
    return object != nullptr &&
           Engine::Vector3::Distance(previousPosition, object->transform().position()) <= stopMovementRatio;
}

void DecoyMovementController::CalculatePath() {
    auto* object = objectTransform.Get();
    auto* agent = navMeshAgent.Get();
    if (object == nullptr || agent == nullptr)
        return;
    // The probe lies one frame's step ahead: at speed 2 and a frame of 0.02 seconds it is 0.04
    // units away along the heading.
    const Engine::Vector3 probe = object->transform().position() + ConvertMovePosition(moveToPosition).Normalized() *
                                                                       CurrentMoveSpeed() * Engine::Time::DeltaTime();
    // A partial path counts as blocked as well, since its end is short of the probe.
    const bool found = agent->CalculatePath(probe, calculatePath) &&
                       calculatePath.status == Platform::Navigation::NavMeshPathStatus::PathComplete;
    if (!found)
        moveToPosition = Engine::Random::Range(0, 2) == 0 ? TurnRight() : TurnLeft();
    // Checked last, so being stuck overrides the random turn chosen above.
    if (IsCrashSomething())
        moveToPosition = TurnBack();
}

void DecoyMovementController::Move() {
    auto* object = objectTransform.Get();
    if (object == nullptr)
        return;
    // Has to be stored before the base moves the object, or IsCrashSomething would have no step to
    // measure.
    previousPosition = object->transform().position();
    moveDirection = moveToPosition;
    BaseMovementController::Move();
}

void DecoyMovementController::MoveDecoy() {
    // The path check comes first because it judges the previous step, whose start Move is about to
    // overwrite, and picks the heading Move takes.
    CalculatePath();
    Move();
    Rotate();
}

// --- DecoyController ---

DecoyController::DecoyController() = default;
DecoyController::~DecoyController() = default;

void DecoyController::Fields(Engine::FieldVisitor& visitor) {
    visitor("warningSign", warningSign);
    visitor("collisionController", collisionController);
}

HidingObject::HidingPropController* DecoyController::Prop() const {
    return prop.Get();
}

Engine::Task<> DecoyController::InstantiateSubItem() {
    auto keepAlive = KeepAlive();
    const auto* data = BoosterObjectData();
    auto* assets = SharedContext::Get<AssetManagement::AssetManager>();
    // An empty address is a normal case: InstantiateDecoy leaves it empty when no hiding object
    // was chosen, and the decoy then has no prop.
    if (data == nullptr || data->SubItemAssetReferenceAddress.empty() || assets == nullptr)
        co_return;
    Engine::Ref<HidingObject::HidingPropController> made;
    try {
        auto making =
            assets->Instantiate<HidingObject::HidingPropController>(data->SubItemAssetReferenceAddress, &transform());
        made = co_await making;
    } catch (const std::exception& e) {
        // Logged and not passed on, so Arrive carries on and the decoy still runs, only without a
        // prop.
        Engine::Log::Error("DecoyController: the prop \"" + data->SubItemAssetReferenceAddress +
                           "\" could not be made: " + e.what());
        co_return;
    }
    auto* live = made.Get();
    // Either object may be gone by the time the load returns.
    if (IsDestroyed() || live == nullptr)
        co_return;
    live->SetLayer(gameObject()->layer());
    live->ResetTransform();
    live->SetActiveTransparent(true);
    prop.Reset(live);
}

void DecoyController::EnableComponent() {
    layerController = std::make_unique<Layer::LayerController>(&AgentTransform(), gameObject()->layer(), true);
    if (auto* agent = BoosterAgent())
        if (auto* navigation = agent->NavMeshAgent())
            navigation->SetEnabled(true);
    if (auto* collision = collisionController.Get())
        collision->EnableCollider();
}

// Called through StartWalk on the master only, so other clients have no movementController and
// Move does nothing there.
void DecoyController::Activate(Platform::Render::Camera* camera, float crouchingSpeed, float turnSpeedInSec) {
    auto* agent = BoosterAgent();
    movementController = std::make_unique<DecoyMovementController>(
        agent != nullptr ? agent->NavMeshAgent() : nullptr, &AgentTransform(), camera, crouchingSpeed, turnSpeedInSec);
    if (auto* collision = collisionController.Get())
        collision->Init();
}

void DecoyController::Move() {
    if (movementController)
        movementController->MoveDecoy();
}

void DecoyController::VerifyHitboxActivated() {
    if (auto* collision = collisionController.Get())
        collision->VerifyHitboxActivated();
}

void DecoyController::Deactivate() {
    if (IsLocalBooster())
        if (auto* collision = collisionController.Get())
            collision->Dispose();
    BaseBoosterObjectController::Deactivate();
}

bool DecoyController::SetTriggerScannerArea(bool isActive, float timeout) {
    if (auto* helper = Utilities::CoroutineHelper::Get())
        sendRoutine = helper->Restart(sendRoutine, SendTriggerScannerArea(isActive, timeout), this);
    return true;
}

Engine::Routine DecoyController::SendTriggerScannerArea(bool isActive, float timeout) {
    Engine::Ref<DecoyController> self(this);
    Engine::WaitUntil arrived{[self] {
        auto* decoy = self.Get();
        auto* agent = decoy != nullptr ? decoy->BoosterAgent() : nullptr;
        auto* rpc = agent != nullptr ? agent->GetBoosterRpcController() : nullptr;
        // A vanished decoy also ends the wait, which would otherwise never finish; the lookup
        // after it then finds no endpoint and sends nothing.
        return decoy == nullptr || (rpc != nullptr && rpc->IsSetRpcCompleted());
    }};
    co_await arrived;
    auto* decoy = self.Get();
    auto* agent = decoy != nullptr ? decoy->BoosterAgent() : nullptr;
    if (auto* rpc = agent != nullptr ? agent->GetBoosterRpcController() : nullptr)
        rpc->TriggerScannerArea(isActive, timeout);
}

// Counts on and off calls so that the sign stays while a scanner area is still on: on, on, off
// gives 1, 2, 1 and shows it, and one more off gives 0 and hides it. The choice is made now, and
// the switch follows after timeout seconds.
void DecoyController::TriggerScannerArea(bool isActive, float timeout) {
    triggerScannerCount += isActive ? 1 : -1;
    if (auto* helper = Utilities::CoroutineHelper::Get())
        showRoutine = helper->Restart(showRoutine, ShowWarningSign(Engine::Ref<DecoyController>(this),
                                                                   triggerScannerCount > 0, timeout));
}

Engine::Routine DecoyController::ShowWarningSign(Engine::Ref<DecoyController> decoy, bool show, float timeout) {
    Engine::WaitForSeconds wait{timeout};
    co_await wait;
    if (auto* live = decoy.Get())
        if (auto* sign = live->warningSign.Get())
            sign->SetActive(show);
}

bool DecoyController::IsWarningSignShown() const {
    auto* sign = warningSign.Get();
    return sign != nullptr && sign->activeSelf();
}

std::string DecoyController::GetID() const {
    const auto* data = BoosterObjectData();
    return data != nullptr ? data->BoosterActionId.ToString() : std::string();
}

Engine::Vector3 DecoyController::GetPosition() const {
    return AgentTransform().position();
}

Engine::Transform* DecoyController::GetTransform() const {
    return &AgentTransform();
}

void DecoyController::SetTriggerBuilding(bool isEnter, const std::string& mappingLayer) {
    if (layerController)
        layerController->SetMappingLayer(isEnter, mappingLayer);
}

// --- DecoyActionController ---

DecoyActionController::~DecoyActionController() {
    *alive = false;
    // The flag cleared above tells an Arrive still waiting on the load that this action is gone;
    // the event must also drop its pointer to it.
    Unsubscribe();
}

const BoosterType& DecoyActionController::Type() const {
    return BoosterType::Decoy;
}

void DecoyActionController::LoadMovementConfig() {
    if (auto* data = SharedContext::Get<GameData::GameDataManager>()) {
        const auto movement = data->GetMovementDataByTeam(Team::PlayerTeam::Hider, false);
        crouchingSpeed = movement.CrouchingSpeed;
        turnSpeedInSec = movement.TurnSpeedInSec;
    }
}

void DecoyActionController::Init() {
    // Only the master makes the object; clients then learn of it through SetController.
    if (!IsMasterClient())
        return;
    LoadMovementConfig();
    InstantiateDecoy();
}

void DecoyActionController::InstantiateDecoy() {
    std::string subItem;
    if (gameplayController != nullptr)
        if (auto* hiding = gameplayController->GetHidingObjectController())
            if (auto chosen = hiding->GetRandomHidingObject())
                subItem = chosen->HidingObjectPrefabName();
    Network::InstantiateBoosterData data(boosterActionId, UserId(), boosterData->BoosterPrefabName(), subItem);
    InstantiateNetworkObject(data, CheckBoosterDropPoint(), UserRotation());
}

void DecoyActionController::SetController(BaseBoosterObjectController* controller) {
    auto* decoy = dynamic_cast<DecoyController*>(controller);
    if (decoy == nullptr)
        return;
    decoyController.Reset(decoy);
    if (auto* agent = decoy->BoosterAgent())
        rpcController.Reset(agent->GetBoosterRpcController());
    auto arriving = Arrive(Engine::Ref<DecoyController>(decoy));
    (void)arriving;
}

Engine::Task<> DecoyActionController::Arrive(Engine::Ref<DecoyController> decoy) {
    // A copy of the shared flag that outlives the action. After the wait it must be tested before
    // IsDeactivated, because with the action gone a member read would touch freed memory.
    auto token = alive;
    if (auto* live = decoy.Get()) {
        auto keepAlive = live->KeepAlive();
        auto loading = live->InstantiateSubItem();
        co_await loading;
    }
    // The use may have ended, or its object gone, while the prop loaded.
    if (!*token || IsDeactivated() || decoy.Get() == nullptr)
        co_return;
    decoy->EnableComponent();
    if (IsMasterClient())
        StartWalk();
    // Set only after EnableComponent, so UpdateLogic cannot start a walk on a navigation agent
    // that is still off.
    isReady = true;
    ActivateBooster();
}

void DecoyActionController::StartWalk() {
    auto* decoy = decoyController.Get();
    if (decoy == nullptr || decoy->IsActivated())
        return;
    // A client that was not master at Init skipped the config, so both speeds are still 0 when it
    // takes over; they are read now.
    if (crouchingSpeed == 0 && turnSpeedInSec == 0)
        LoadMovementConfig();
    decoy->Activate(Gameplay::CameraController::MainCamera(), crouchingSpeed, turnSpeedInSec);
    Subscribe();
}

void DecoyActionController::UpdateLogic() {
    // A master that takes over a walking decoy builds its walk and hit check.
    if (isReady && !IsDeactivated() && remainingBoosterTime > 0 && IsMasterClient())
        StartWalk();
    BaseBoosterActionController::UpdateLogic();
}

void DecoyActionController::BoosterActivating() {
    // On clients without a built walk Move does nothing, and the hitbox list was never subscribed
    // and stays empty.
    if (auto* decoy = decoyController.Get()) {
        decoy->Move();
        decoy->VerifyHitboxActivated();
    }
}

void DecoyActionController::Subscribe() {
    auto* decoy = decoyController.Get();
    auto* collision = decoy != nullptr ? decoy->CollisionController() : nullptr;
    if (isSubscribed || collision == nullptr)
        return;
    isSubscribed = true;
    collision->HitboxDetected.Subscribe(this, &DecoyActionController::OnHitboxDetected);
}

void DecoyActionController::Unsubscribe() {
    auto* decoy = decoyController.Get();
    auto* collision = decoy != nullptr ? decoy->CollisionController() : nullptr;
    if (!isSubscribed || collision == nullptr)
        return;
    isSubscribed = false;
    collision->HitboxDetected.Unsubscribe(this, &DecoyActionController::OnHitboxDetected);
}

void DecoyActionController::DeactivateBooster(bool isAutoDeactivate) {
    // An end that is not automatic counts as a success, and is marked before the base ends the
    // use.
    if (!isAutoDeactivate)
        SetBoosterSuccess();
    BaseBoosterActionController::DeactivateBooster(isAutoDeactivate);
    if (auto* decoy = decoyController.Get())
        decoy->Deactivate();
    // Clears the flag too, so the destructor's own call finds nothing left to do.
    Unsubscribe();
}

}  // namespace Korvel::Hushling::Booster
