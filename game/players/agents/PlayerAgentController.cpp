/*
 * Brings one match participant into the match on this client. Start launches Init, which settles
 * the game mode, creates the property, waits for the gameplay controller and then lets SetupPlayer
 * choose the data source, build the character and register it in the player group. Only after that
 * are the remote calls wired and the setup flag set. The work can span many frames, so after each
 * wait the code checks whether the agent was destroyed in the meantime. A refusal on the way is
 * logged and leaves GetPlayerController null.
 */
#include "game/players/agents/PlayerAgentController.h"

#include <functional>
#include <optional>
#include <string>

#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayTeams.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/mode/PlayerActorDirectory.h"
#include "game/players/agents/PhotonPlayerPropertyView.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/players/agents/PlayerRpcController.h"
#include "game/players/builder/PlayerBuilder.h"
#include "game/players/equipment/EquipmentManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/rooms/NetworkViewComponent.h"

namespace Korvel::Hushling::Players {

using ::Korvel::Utilities::SharedContext;

HUSHLING_REGISTER_COMPONENT(PlayerAgentController, "Korvel.Hushling.Players.PlayerAgentController")

namespace {
// An agent copied in while this client still sets up its match waits this long (real time) for the gameplay
// controller before it gives up.
constexpr float kGameplayWaitSeconds = 30.0f;

// Null when no game controller is shared. Init takes that as single player, and IsMasterPlayer
// answers true.
GameMode::GameModeController* Modes() {
    auto* game = SharedContext::Get<MainGame::GameController>();
    return game != nullptr ? game->GetGameModeController() : nullptr;
}
}  // namespace

void PlayerAgentController::Fields(Engine::FieldVisitor& visitor) {
    visitor("rpcController", rpcController);
    visitor("characterContianer", characterContianer);
    visitor("photonPlayerPropertyView", photonPlayerPropertyView);
}

Platform::Rooms::NetworkViewComponent* PlayerAgentController::NetworkView() const {
    return gameObject() != nullptr ? gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>() : nullptr;
}

Engine::Transform* PlayerAgentController::CharacterContainer() const {
    auto* container = characterContianer.Get();
    return container != nullptr ? &container->transform() : nullptr;
}

void PlayerAgentController::SetSinglePlayerData(Network::InstantiatePlayerData data, bool isMine) {
    singlePlayerData = std::move(data);
    isMineInSinglePlayer = isMine;
}

// isSinglePlayerMode is false until Init sets it, so before Start the answer comes from the
// network view.
bool PlayerAgentController::IsLocalPlayer() const {
    if (isSinglePlayerMode)
        return isMineInSinglePlayer;
    auto* view = NetworkView();
    return view != nullptr && view->IsMine();
}

bool PlayerAgentController::IsMasterPlayer() const {
    auto* modes = Modes();
    return modes == nullptr || modes->IsMasterClient();
}

int PlayerAgentController::OwnerActor() const {
    auto* view = NetworkView();
    return view != nullptr ? view->OwnerActor() : 0;
}

// The task is not awaited here; IsSetupFinished tells when the agent is ready.
void PlayerAgentController::Start() {
    auto starting = Init();
    (void)starting;
}

Engine::Task<> PlayerAgentController::Init() {
    auto keepAlive = KeepAlive();
    auto* modes = Modes();
    isSinglePlayerMode = modes == nullptr || modes->IsSinglePlayerMode();
    // Made before the first wait, so speeds received while the match is still loading already have
    // a place to go.
    playerProperty = std::make_unique<Players::PlayerProperty>();
    if (auto* view = photonPlayerPropertyView.Get())
        view->Setup(playerProperty.get());

    // A copy can arrive while this client is still loading its match.
    const float deadline = Engine::Time::RealtimeSinceStartup() + kGameplayWaitSeconds;
    // Destruction counts as ready, so a destroyed agent leaves the wait early instead of holding
    // on until the deadline.
    std::function<bool()> ready = [this] {
        return IsDestroyed() || SharedContext::Get<Gameplay::GameplayController>() != nullptr;
    };
    std::function<bool()> expired = [deadline] { return Engine::Time::RealtimeSinceStartup() > deadline; };
    // The outcome is not looked at: if the gameplay controller is still missing after a timeout,
    // SetupPlayer finds no player group, logs it and returns false. An agent that starts at 12 s
    // of real time stops waiting after 42 s.
    co_await Utilities::TaskUtility::WaitUntilWithTimeout(ready, expired);
    if (IsDestroyed())
        co_return;

    auto setting = SetupPlayer();
    const bool built = co_await setting;
    if (IsDestroyed() || !built)
        co_return;
    // Needs the built player, so it follows SetupPlayer. In single player it is given no view.
    if (auto* rpc = rpcController.Get())
        rpc->Setup(playerController.Get(), isSinglePlayerMode ? nullptr : NetworkView(), isSinglePlayerMode);
    isSetupFinished = true;
}

Engine::Task<bool> PlayerAgentController::SetupPlayer() {
    auto keepAlive = KeepAlive();
    auto* gameplay = SharedContext::Get<Gameplay::GameplayController>();
    auto* game = SharedContext::Get<MainGame::GameController>();
    PlayerGroupController* group = gameplay != nullptr ? gameplay->GetPlayerGroupController() : nullptr;
    Equipment::EquipmentManager* equipment = game != nullptr ? game->GetEquipmentManager() : nullptr;
    Character::PlayerBuilder* builder = game != nullptr ? game->GetPlayerBuilder() : nullptr;
    // Group and builder are required. The equipment manager may be missing: the preset then stays
    // null and the setup goes on.
    if (group == nullptr || builder == nullptr) {
        Engine::Log::Error("PlayerAgentController: no match to join; the agent is not set up");
        co_return false;
    }

    std::string playerId, playerName;
    Generic::NetworkBackend::PlayerEquipmentData data;
    std::vector<Network::BoosterAmountRecord> boosterAmounts;
    std::shared_ptr<const Equipment::EquipmentPreset> preset;
    if (isSinglePlayerMode) {
        // Without SetSinglePlayerData the agent stands for the local user, which fits
        // isMineInSinglePlayer being true by default.
        const auto mine = singlePlayerData ? *singlePlayerData : PlayerGroupController::LocalPlayer(game, gameplay);
        playerId = mine.PlayerId;
        playerName = mine.PlayerName;
        data = mine.EquipmentData();
        boosterAmounts = mine.BoosterAmounts;
        if (equipment != nullptr)
            preset = isMineInSinglePlayer ? equipment->GetMyPreset() : equipment->CreateMatchPreset(data);
    } else {
        auto* view = NetworkView();
        const std::string text = view != nullptr ? view->InstantiationData() : std::string();
        auto record = Network::InstantiatePlayerData::Read(text);
        if (!record) {
            Engine::Log::Error("PlayerAgentController: view " + std::to_string(view != nullptr ? view->ViewId() : 0) +
                               " of actor " + std::to_string(OwnerActor()) +
                               " has no readable InstantiatePlayerData; not set up");
            co_return false;
        }
        std::string why;
        // Asked before the build, so an agent refused here costs no character. AddPlayer decides
        // again after the waits.
        if (!group->MayJoin(record->PlayerId, OwnerActor(), why)) {
            Engine::Log::Error("PlayerAgentController: refused the agent of actor " + std::to_string(OwnerActor()) +
                               " for player \"" + record->PlayerId + "\": " + why);
            co_return false;
        }
        playerId = record->PlayerId;
        playerName = record->PlayerName;
        data = record->EquipmentData();
        boosterAmounts = record->BoosterAmounts;
        preset = equipment != nullptr ? equipment->CreateMatchPreset(data) : nullptr;
    }

    auto building = builder->CreateGameplayCharacter<PlayerController>(playerName, data, CharacterContainer());
    Engine::Ref<PlayerController> built = co_await building;
    if (IsDestroyed())
        co_return false;
    PlayerController* player = built.Get();
    if (player == nullptr) {
        Engine::Log::Error("PlayerAgentController: the character of \"" + playerId + "\" could not be built");
        co_return false;
    }
    gameObject()->SetName(playerName.empty() ? playerId : playerName);
    // Init links the agent and the gameplay controller that Setup relies on. The owned amounts
    // also go in before Setup, because GetCurrentBooster reports -1 for a booster that has none.
    player->Init(playerId, playerName, this);
    for (const auto& amount : boosterAmounts)
        player->SetOwnedBoosterAmount(amount.BoosterId, amount.Amount);
    auto setting = player->Setup(preset);
    co_await setting;
    // The character can be destroyed on its own while Setup is suspended, so its reference is
    // checked as well as the agent.
    if (IsDestroyed() || !built)
        co_return false;
    // The group may have filled in the meantime (two agents claiming one player): the first stays.
    if (!group->AddPlayer(player, IsLocalPlayer())) {
        Engine::Log::Error("PlayerAgentController: player \"" + playerId + "\" is registered already; agent of actor " +
                           std::to_string(OwnerActor()) + " refused");
        // Only the character goes; the agent's own object is left in place.
        Engine::Object::Destroy(player->gameObject());
        co_return false;
    }
    // Set last, so GetPlayerController does not give out a player that is not yet registered.
    playerController.Reset(player);
    co_return true;
}

}  // namespace Korvel::Hushling::Players
