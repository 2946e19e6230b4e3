/*
 * Chooses the mode handler and answers questions about mode, master role and time for the rest of
 * the match code. Selecting a mode disposes the old handler and builds a new one around the same
 * events and environment, so both carry over from one handler to the next. A dropped handler moves
 * to the retired list and is freed by a posted task, because it may still be on the call stack.
 * The clock queries prefer the handler and differ in what they do without one.
 */
#include "game/match/mode/GameModeController.h"

#include "game/core/app/GameController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/mode/MultiPlayerModeController.h"
#include "game/match/mode/SinglePlayerModeController.h"
#include "game/multiplayer/network/PhotonGameNetworkManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::GameMode {

namespace {
// A missing application root counts as not being in gameplay.
bool IsRootInGameplay() {
    auto* root = ::Korvel::Utilities::SharedContext::Get<MainGame::GameController>();
    return root != nullptr && root->CurrentStateType() == static_cast<int>(MainGame::GameStateType::GamePlaying);
}

// Null when there is no room network, so callers test the result before using it.
Platform::Rooms::RoomClient* CurrentClient() {
    auto* network = Platform::Rooms::RoomNetwork::Current();
    return network != nullptr ? network->Client() : nullptr;
}
}  // namespace

GameModeController::GameModeController() : retired(std::make_shared<Retired>()) {
    environment.isGameplayRunning = IsRootInGameplay;
    // The game data is looked up on each call, so data registered after this constructor is still
    // found. Returning 0 without it selects the default time-out, as only values above 0 are used.
    SetVerifyPropertyTimeoutSource([] {
        auto* gameData = ::Korvel::Utilities::SharedContext::Get<GameData::GameDataManager>();
        return gameData != nullptr ? gameData->GetVerifyPhotonPropertyTimeout() : 0.0f;
    });
    auto* go = Engine::GameObject::Create("PhotonGameNetworkManager");
    if (go != nullptr)
        networkManager.Reset(go->AddComponent<Network::PhotonGameNetworkManager>());
}

GameModeController::~GameModeController() {
    // The handler is disposed and freed while the events and the environment it points to are
    // still alive.
    if (handler)
        handler->Dispose();
    handler.reset();
    retired->clear();
}

void GameModeController::SelectMode(GameModes mode) {
    // The old handler is disposed before currentMode changes, so anything that asks for the mode
    // during its Dispose still sees the mode it ran under.
    ClearMode();
    currentMode = mode;
    if (IsSinglePlayerMode())
        handler = std::make_unique<SinglePlayerModeController>(actionEvents, environment);
    else
        handler = std::make_unique<MultiPlayerModeController>(networkManager.Get(), actionEvents, environment);
}

void GameModeController::ClearMode() {
    if (!handler)
        return;
    handler->Dispose();
    // Moving the pointer leaves handler null at once, so queries made from here on see no handler
    // although the object still exists.
    retired->push_back(std::move(handler));
    if (auto* runtime = Engine::Runtime::Current()) {
        // The task holds only a weak reference, so it does nothing if the controller has been
        // destroyed before it runs. Without a runtime nothing is posted, and the handler waits for
        // a later task or the destructor.
        runtime->Post([weak = std::weak_ptr<Retired>(retired)] {
            if (auto list = weak.lock())
                list->clear();
        });
    }
}

bool GameModeController::IsSinglePlayerMode() const {
    auto bits = static_cast<std::int32_t>(currentMode);
    // Clears the bits of SingleMode and tests what is left: a single bit outside it makes the mode
    // not single player.
    return (bits & ~static_cast<std::int32_t>(GameModes::SingleMode)) == 0;
}

bool GameModeController::IsMultiPlayerMode() const {
    // Not the opposite of IsSinglePlayerMode: another mode with a bit outside SingleMode fails
    // both tests, yet SelectMode gives it the multiplayer handler.
    return currentMode == GameModes::RavoDuzaz;
}

bool GameModeController::IsMasterClient() const {
    if (IsSinglePlayerMode())
        return true;
    auto* client = CurrentClient();
    // Without a room client the answer is false, so outside single player nobody acts as master
    // before a client exists.
    return client != nullptr && client->IsMasterClient();
}

bool GameModeController::TryGetGameplayTime(float& time) const {
    if (!handler) {
        time = 0;
        return false;
    }
    time = handler->GameTime();
    return true;
}

bool GameModeController::TryGetGameTime(float& time) const {
    if (handler) {
        time = handler->GameTime();
        return true;
    }
    // The connection is checked before the server time is used; otherwise the engine clock stands
    // in. The two clocks need not share a zero point, so times taken on either side of a
    // connection change should not be compared.
    auto* client = CurrentClient();
    time = client != nullptr && client->IsConnected() ? static_cast<float>(client->ServerTime()) : Engine::Time::time();
    return true;
}

void GameModeController::SetGameplayStateQuery(std::function<bool()> isGameplayRunning) {
    environment.isGameplayRunning = std::move(isGameplayRunning);
}

float GameModeController::VerifyPropertyTimeout() const {
    return environment.VerifyPropertyTimeout();
}

void GameModeController::SetVerifyPropertyTimeoutSource(std::function<float()> timeout) {
    environment.verifyPropertyTimeout = std::move(timeout);
}

}  // namespace Korvel::Hushling::GameMode
