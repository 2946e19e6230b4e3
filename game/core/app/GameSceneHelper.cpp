/*
 * Loads a scene as a coroutine and returns it, or null when the load fails. For a multiplayer load
 * it holds back room messages until the load has ended, so none is handled while the scene is half
 * there.
 */
#include "game/core/app/GameSceneHelper.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/multiplayer/network/PhotonGameNetworkManager.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::MainGame {

using Network::PhotonGameNetworkManager;

namespace {
// Resumes the held room messages however the load ends.
struct MessageQueueResume {
    bool active;
    ~MessageQueueResume() {
        if (active)
            PhotonGameNetworkManager::SetMessageQueue(true);
    }
};
}  // namespace

// The name is taken by value because the coroutine outlives the call, and with it a caller's
// temporary string.
Engine::Task<Engine::Scene*> GameSceneHelper::LoadSceneAsync(std::string sceneName, Engine::LoadSceneMode mode,
                                                             bool isMultiPlayerMode) {
    if (isMultiPlayerMode) {
        PhotonGameNetworkManager::SetAutomaticallySyncScene(false);
        PhotonGameNetworkManager::SetMessageQueue(false);
    }
    // Lives in the coroutine frame, so messages resume on both returns, on an exception, and when
    // the suspended coroutine is destroyed. Automatic scene sync is not restored and stays off.
    MessageQueueResume resume{isMultiPlayerMode};
    Engine::Runtime* runtime = Engine::Runtime::Current();
    auto operation = runtime->Scenes().LoadSceneAsync(sceneName, mode);
    operation->priority = 100;
    operation->allowSceneActivation = true;
    // Named, not a temporary of the co_await expression: GCC 12 mishandles lambda temporaries there.
    std::function<bool()> loaded = [operation] { return operation->isDone(); };
    co_await Utilities::TaskUtility::WaitUntil(loaded);
    if (operation->failed()) {
        Utilities::DebugLogHelper::LogError("[GameSceneHelper] LoadSceneAsync : " + operation->errorMessage());
        co_return nullptr;
    }
    co_return runtime->Scenes().GetSceneByName(sceneName);
}

}  // namespace Korvel::Hushling::MainGame
