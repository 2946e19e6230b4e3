/*
 * Turns each player call into a new immutable record and sends it down one path, so movement and
 * actions are stored and delivered alike. Process appends the record to the queue under its ID,
 * then SendInput passes the same object to the player group. The gameplay controller is looked up
 * when a record first needs it and held until ClearInput or OnDestroy. Queues grow with each call
 * until one of those empties them, or the first Init does.
 */
#include "game/players/input/InputController.h"

#include "game/match/gameplay/GameplayController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::GameInput::InputController, "Korvel.Hushling.GameInput.InputController")

namespace Korvel::Hushling::GameInput {

using ::Korvel::Utilities::SharedContext;

void InputController::Init() {
    // A repeated call must leave at once: going on would wipe the records already queued and
    // register the component again.
    if (isInitialized)
        return;
    isInitialized = true;
    inputQueue.clear();
    registration = SharedContext::Register<InputController>(this);
}

void InputController::OnDestroy() {
    registration.Release();
    inputQueue.clear();
    gameplayController.Reset();
}

void InputController::Idle(const std::string& playerId) {
    ProcessMovementInput(playerId, MovementInputType::Idle, Engine::Vector3());
}
void InputController::Walk(const std::string& playerId, const Engine::Vector3& direction) {
    ProcessMovementInput(playerId, MovementInputType::Walk, direction);
}
void InputController::Sprint(const std::string& playerId, const Engine::Vector3& direction) {
    ProcessMovementInput(playerId, MovementInputType::Sprint, direction);
}
void InputController::Crouch(const std::string& playerId, const Engine::Vector3& direction) {
    ProcessMovementInput(playerId, MovementInputType::Crouch, direction);
}

void InputController::ProcessMovementInput(const std::string& playerId, MovementInputType type,
                                           const Engine::Vector3& direction) {
    // The type alone decides, so Walk with a zero direction is still a Walk record. An
    // out-of-range type such as 7 becomes Idle, and whatever direction came with it is dropped.
    bool moving =
        type == MovementInputType::Walk || type == MovementInputType::Sprint || type == MovementInputType::Crouch;
    Process(moving ? std::make_shared<MovementInputData>(playerId, type, direction)
                   : std::make_shared<MovementInputData>(playerId, MovementInputType::Idle, Engine::Vector3()));
}

void InputController::Trans(const std::string& playerId, bool isHidingObject, bool isStartDelay) {
    Process(std::make_shared<TransInputData>(playerId, isHidingObject, isStartDelay));
}
void InputController::Select(const std::string& playerId, const std::string& hidingObjectId, bool isAutoSelect) {
    Process(std::make_shared<SelectInputData>(playerId, hidingObjectId, isAutoSelect));
}
void InputController::Catch(const std::string& playerId) {
    Process(std::make_shared<CatchInputData>(playerId));
}
void InputController::Hit(const std::string& playerId, const std::string& killerId) {
    // The record is filed under playerId; killerId travels only as a field, so TryGetInputs for
    // the killer does not return it.
    Process(std::make_shared<HitInputData>(playerId, killerId));
}
void InputController::Dead(const std::string& playerId, const std::string& killerId) {
    Process(std::make_shared<DeadInputData>(playerId, killerId));
}
void InputController::Respawn(const std::string& playerId) {
    Process(std::make_shared<RespawnInputData>(playerId));
}
void InputController::Boost(const std::string& playerId, const std::string& boosterId,
                            const Utilities::Guid& actionId) {
    Process(std::make_shared<BoostInputData>(playerId, boosterId, actionId));
}
void InputController::Revive(const std::string& playerId) {
    Process(std::make_shared<ReviveInputData>(playerId));
}

void InputController::Process(std::shared_ptr<const InputData> record) {
    std::string playerId = record->ID;
    // Queued before it is sent, so code that handles the record already finds it last in
    // TryGetInputs. The queue gets its own shared pointer, and the one held here keeps the record
    // alive should handling it lead to ClearInput.
    AddInputData(playerId, record);
    SendInput(*record);
}

void InputController::AddInputData(const std::string& playerId, std::shared_ptr<const InputData> record) {
    inputQueue[playerId].push_back(std::move(record));
}

void InputController::SendInput(const InputData& record) {
    if (!gameplayController)
        gameplayController.Reset(SharedContext::Get<Gameplay::GameplayController>());
    auto* gameplay = gameplayController.Get();
    // Without a gameplay controller, or below without a player group, the record stays queued but
    // is not delivered later.
    if (gameplay == nullptr)
        return;
    if (auto* players = gameplay->GetPlayerGroupController())
        players->HandleInput(record);
}

bool InputController::TryGetInputs(const std::string& playerId, InputQueue& inputs) const {
    auto found = inputQueue.find(playerId);
    if (found == inputQueue.end()) {
        inputs.clear();
        return false;
    }
    // The caller gets a copy of the queue, which later input does not change; the records
    // themselves are shared and const.
    inputs = found->second;
    return true;
}

void InputController::ClearInput() {
    inputQueue.clear();
    // Dropping the reference makes the next record look the controller up again, so a new match
    // does not go on using the old one.
    gameplayController.Reset();
}

}  // namespace Korvel::Hushling::GameInput
