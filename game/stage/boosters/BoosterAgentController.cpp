/*
 * Sets up a booster agent from its spawn record and takes it down again. Start launches a chain of
 * coroutines: Init waits for the match, then SetupBooster checks the record, builds the booster
 * object, hands it to the booster table and has SetupRPC wire the remote calls last. The record
 * comes from SetBoosterReference in single player and from the network view's instantiation data
 * otherwise. The agent can be destroyed during a wait, so the code tests for that before it goes
 * on. A step that fails is logged through Fail and leaves isSetupFinished false.
 */
#include "game/stage/boosters/BoosterAgentController.h"

#include <functional>

#include "game/core/app/GameController.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/GameModeController.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/stage/boosters/BoosterRpcController.h"
#include "game/stage/boosters/BoosterType.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::Booster {

using ::Korvel::Utilities::SharedContext;

HUSHLING_REGISTER_COMPONENT(BoosterAgentController, "Korvel.Hushling.Booster.BoosterAgentController")

namespace {
// A copy that arrives while this client still sets up its match waits this long (real time) for the match.
constexpr float kGameplayWaitSeconds = 30.0f;

GameMode::GameModeController* Modes() {
    auto* game = SharedContext::Get<MainGame::GameController>();
    return game != nullptr ? game->GetGameModeController() : nullptr;
}
}  // namespace

void BoosterAgentController::Fields(Engine::FieldVisitor& visitor) {
    visitor("boosterContianer", boosterContianer);
    visitor("navMeshAgent", navMeshAgent);
    visitor("rpcController", rpcController);
}

Platform::Rooms::NetworkViewComponent* BoosterAgentController::PhotonView() const {
    return gameObject() != nullptr ? gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>() : nullptr;
}

bool BoosterAgentController::IsLocalBooster() const {
    // The mode is known only once Init has begun; before that the answer comes from the view
    // alone.
    if (isSinglePlayerMode)
        return true;
    auto* view = PhotonView();
    return view != nullptr && view->IsMine();
}

bool BoosterAgentController::IsKnownBoosterAddress(const std::string& address) {
    // Built from the table of kinds, so a kind added to kMembers is accepted without a change
    // here. A short name x gives the address "booster_x"; the match is exact, including case.
    for (const BoosterType* type : BoosterType::kMembers)
        if (address == "booster_" + std::string(type->ShortName()))
            return true;
    return false;
}

bool BoosterAgentController::IsKnownSubItemAddress(const std::string& subItem) {
    // No sub-item passes even without game data. A named one is refused while the data manager is
    // missing, since it cannot be looked up.
    if (subItem.empty())
        return true;
    auto* data = SharedContext::Get<GameData::GameDataManager>();
    if (data == nullptr)
        return false;
    for (const auto& id : data->GetKeysOfHidingObjectData())
        if (auto record = data->GetHidingObjectData(id); record != nullptr && record->HidingObjectPrefabName() == subItem)
            return true;
    return false;
}

void BoosterAgentController::DestroyBoosterAgent() {
    // The queued flag drops a second request made before the first has run, so the room is asked
    // only once.
    if (!IsLocalBooster() || IsDestroyed() || isDestroyQueued)
        return;
    // Not at once: an early end runs here inside its own remote call, before the room sends that call on; a destroy
    // sent now would reach the other clients first and their copies would never see the end.
    isDestroyQueued = true;
    Invoke([this] { DestroyNow(); }, 0.0f);
}

// Asks the room to destroy the view, which takes the copies on the other clients along. The plain
// local destroy is for single player, and for a missing view or client or a request the room
// client turns down.
void BoosterAgentController::DestroyNow() {
    if (!isSinglePlayerMode) {
        auto* view = PhotonView();
        auto* network = Platform::Rooms::RoomNetwork::Current();
        auto* client = network != nullptr ? network->Client() : nullptr;
        if (view != nullptr && client != nullptr && client->Destroy(view->ViewId()))
            return;
    }
    Engine::Object::Destroy(gameObject());
}

void BoosterAgentController::Start() {
    // Nobody awaits this task; its outcome shows in isSetupFinished and isSetupFailed.
    auto starting = Init();
    (void)starting;
}

void BoosterAgentController::Fail(const std::string& why) {
    isSetupFailed = true;
    // The agent itself stays. The log shows id 0 when it has no network view.
    auto* view = PhotonView();
    Engine::Log::Error("BoosterAgentController: agent " + std::to_string(view != nullptr ? view->ViewId() : 0) +
                       " not set up: " + why);
}

Engine::Task<> BoosterAgentController::Init() {
    // Held in the coroutine's frame so that `this` stays valid across the waits; the IsDestroyed
    // tests after them read the component.
    auto keepAlive = KeepAlive();
    auto* modes = Modes();
    // A missing mode controller counts as single player, so the record is then expected from
    // SetBoosterReference and not from a view.
    isSinglePlayerMode = modes == nullptr || modes->IsSinglePlayerMode();
    const float deadline = Engine::Time::RealtimeSinceStartup() + kGameplayWaitSeconds;
    std::function<bool()> ready = [this] {
        // Destruction also ends the wait, so an agent that is gone does not sit out the 30
        // seconds.
        return IsDestroyed() || SharedContext::Get<Gameplay::GameplayController>() != nullptr;
    };
    std::function<bool()> expired = [deadline] { return Engine::Time::RealtimeSinceStartup() > deadline; };
    auto waiting = Utilities::TaskUtility::WaitUntilWithTimeout(ready, expired);
    co_await waiting;
    if (IsDestroyed())
        co_return;
    auto setting = SetupBooster();
    co_await setting;
}

Engine::Task<> BoosterAgentController::SetupBooster() {
    auto keepAlive = KeepAlive();
    std::optional<Network::InstantiateBoosterData> record;
    if (isSinglePlayerMode) {
        record = boosterObjectData;
    } else {
        auto* view = PhotonView();
        record = Network::InstantiateBoosterData::Read(view != nullptr ? view->InstantiationData() : std::string());
    }
    if (!record) {
        Fail("no readable InstantiateBoosterData");
        co_return;
    }
    // Both addresses are checked before anything is loaded, so a record that names some other
    // asset never gets it built.
    if (!IsKnownBoosterAddress(record->BoosterAssetReferenceAddress)) {
        Fail("\"" + record->BoosterAssetReferenceAddress + "\" is no booster object");
        co_return;
    }
    if (!IsKnownSubItemAddress(record->SubItemAssetReferenceAddress)) {
        Fail("\"" + record->SubItemAssetReferenceAddress + "\" is no hiding-object prop");
        co_return;
    }
    auto* assets = SharedContext::Get<AssetManagement::AssetManager>();
    if (assets == nullptr) {
        Fail("no asset manager");
        co_return;
    }
    auto* container = boosterContianer.Get();
    Engine::Ref<BaseBoosterObjectController> made;
    try {
        // The object hangs under the container, or directly under the agent when that field is not
        // set.
        auto making = assets->Instantiate<BaseBoosterObjectController>(
            record->BoosterAssetReferenceAddress, container != nullptr ? &container->transform() : &transform());
        made = co_await making;
    } catch (const std::exception& e) {
        Fail("the booster object \"" + record->BoosterAssetReferenceAddress + "\" could not be made: " + e.what());
        co_return;
    }
    // The agent went during the load. The object just made would be left with nobody to end it, so
    // it is destroyed here.
    if (IsDestroyed()) {
        if (auto* live = made.Get())
            Engine::Object::Destroy(live->gameObject());
        co_return;
    }
    BaseBoosterObjectController* object = made.Get();
    if (object == nullptr) {
        Fail("the booster object \"" + record->BoosterAssetReferenceAddress + "\" has no booster component");
        co_return;
    }
    boosterController.Reset(object);
    boosterObjectData = *record;
    // Must come before the hand-over below, because SetController reads what Init stores: the
    // bloodlust kind takes its endpoint from the object's agent and its trace ids from the record.
    object->Init(this, *record);
    auto* gameplay = SharedContext::Get<Gameplay::GameplayController>();
    // Without a match or a booster controller the object still stands, but no action is told of
    // it.
    if (gameplay != nullptr && gameplay->GetBoosterController() != nullptr)
        gameplay->GetBoosterController()->SetBoosterObjectController(record->BoosterActionId, object);
    // The hand-over ran the kind's own code, so the agent is tested once more before its endpoint
    // is wired.
    if (IsDestroyed())
        co_return;
    SetupRPC();
    isSetupFinished = true;
}

void BoosterAgentController::SetupRPC() {
    if (auto* rpc = rpcController.Get())
        rpc->Init(boosterController.Get(), SharedContext::Get<Gameplay::GameplayController>(),
                  isSinglePlayerMode ? nullptr : PhotonView(), isSinglePlayerMode);
}

}  // namespace Korvel::Hushling::Booster
