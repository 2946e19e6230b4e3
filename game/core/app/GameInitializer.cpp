/*
 * Boots the game in two steps: Awake applies the frame rate and screen settings and brings up the
 * managers, then Start builds the GameController on top of them. The split matters because
 * GameController looks up its managers in the service registry once, in its constructor, and keeps
 * the pointers. OnDestroy shuts down in the opposite direction, root first.
 */
#include "game/core/app/GameInitializer.h"

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameController.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/settings/LocalizedController.h"
#include "game/core/sound/SoundController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/input/InputController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::MainGame::GameInitializer, "Korvel.Hushling.MainGame.GameInitializer")

namespace Korvel::Hushling::MainGame {

using ::Korvel::Utilities::SharedContext;

GameInitializer::~GameInitializer() = default;

void GameInitializer::Fields(Engine::FieldVisitor& v) {
    v("localizedController", localizedController);
    v("gameDataManager", gameDataManager);
    v("soundController", soundController);
    v("inputController", inputController);
    v("remoteConfigController", remoteConfigController);
}

void GameInitializer::Awake() {
    Engine::Runtime* runtime = GetRuntime();
    runtime->targetFrameRate = 60;
    runtime->screenNeverSleeps = true;
    Engine::Object::DontDestroyOnLoad(gameObject());
    assetManager =
        std::make_unique<AssetManagement::AssetManager>(std::make_unique<AssetManagement::AddressableService>());
    assetManagerRegistration = SharedContext::Register<AssetManagement::AssetManager>(assetManager.get());
    // A missing reference is logged and the boot carries on; the sound and input controllers are
    // skipped without a message.
    if (gameDataManager)
        gameDataManager->Init(remoteConfigController.Get());
    else
        Utilities::DebugLogHelper::LogError("[GameInitializer] Awake : the game data manager is not set");
    if (soundController)
        soundController->Init();
    userDataManager = std::make_unique<UserData::UserDataManager>();
    // Has to register before Start, or the root would hold a null user data manager for its whole
    // life.
    userDataManager->Init();
    if (inputController)
        inputController->Init();
}

void GameInitializer::Start() {
    gameController = std::make_unique<GameController>();
}

void GameInitializer::OnDestroy() {
    // Null if the object is destroyed before Start ran. Disposing only detaches the root; it is
    // freed later with the members, before userDataManager, because it is declared last.
    if (gameController)
        gameController->Dispose();
    if (userDataManager)
        userDataManager->Dispose();
    assetManagerRegistration.Release();
}

}  // namespace Korvel::Hushling::MainGame
