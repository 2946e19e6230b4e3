/*
 * Decides at construction, from the current game mode, whether the match is played in a room or on
 * this client alone, and nearly everything else branches on that or walks one shared list of
 * players. CreatePlayer spawns agents but registers nobody; the list grows through AddPlayer, with
 * MayJoin giving the verdict on a room agent beforehand. IsAllPlayerCreated then compares the live
 * entries with the number the match expects. Gameplay events drive activation, deactivation and
 * reset from Subscribe until Unsubscribe or Dispose.
 */
#include "game/players/agents/PlayerGroupController.h"

#include <algorithm>

#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayTeams.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/mode/PlayerActorDirectory.h"
#include "game/players/agents/PlayerAgentController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/players/equipment/EquipmentManager.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::Players {

using ::Korvel::Utilities::SharedContext;
using Gameplay::GameplayTeams;

namespace {
// Null both when there is no current network and when the network has no client. A client can also
// exist outside a room, so callers test InRoom as well.
Platform::Rooms::RoomClient* RoomClient() {
    auto* network = Platform::Rooms::RoomNetwork::Current();
    return network != nullptr ? network->Client() : nullptr;
}
}  // namespace

PlayerGroupController::PlayerGroupController(UserData::UserDataManager* userDataManager,
                                             Gameplay::GameplayController* gameplayController,
                                             Equipment::EquipmentManager* equipmentManager)
    : gameplayController(gameplayController), userDataManager(userDataManager), equipmentManager(equipmentManager) {
    // The mode is read once here and kept, so a later mode change does not reach this object.
    // Without a game or mode controller in the shared context the match counts as single player.
    auto* game = SharedContext::Get<MainGame::GameController>();
    auto* modes = game != nullptr ? game->GetGameModeController() : nullptr;
    isMultiPlayerMode = modes != nullptr && modes->IsMultiPlayerMode();
    // Without a runtime no container is made; PlayerContainer then returns null and AddPlayer
    // leaves the player's parent as it is.
    if (Engine::Runtime::Current() != nullptr) {
        playerContainer.Reset(Engine::GameObject::Create(playerContainerName));
        // Every client builds the copies of the other players' agents from this one template.
        if (auto* network = Platform::Rooms::RoomNetwork::Current())
            network->AllowTemplate(PlayerAgentController::AgentTemplateName);
    }
    Subscribe();
}

PlayerGroupController::~PlayerGroupController() {
    // After Dispose the flag is already down and this does nothing. Otherwise it takes the
    // handlers off, since the events would go on calling a destroyed object.
    Unsubscribe();
}

Engine::Transform* PlayerGroupController::PlayerContainer() const {
    auto* container = playerContainer.Get();
    return container != nullptr ? &container->transform() : nullptr;
}

void PlayerGroupController::Subscribe() {
    // The flag makes a second call harmless: each handler is added once, so one event does not
    // activate or reset the players twice.
    if (isSubscribed || gameplayController == nullptr)
        return;
    isSubscribed = true;
    gameplayController->PlayStateStarted.Subscribe(this, &PlayerGroupController::OnPlayStateStarted);
    gameplayController->StateEnded.Subscribe(this, &PlayerGroupController::OnStateEnded);
    gameplayController->OnResultState.Subscribe(this, &PlayerGroupController::OnResultState);
}

void PlayerGroupController::Unsubscribe() {
    if (!isSubscribed || gameplayController == nullptr)
        return;
    isSubscribed = false;
    gameplayController->PlayStateStarted.Unsubscribe(this, &PlayerGroupController::OnPlayStateStarted);
    gameplayController->StateEnded.Unsubscribe(this, &PlayerGroupController::OnStateEnded);
    gameplayController->OnResultState.Unsubscribe(this, &PlayerGroupController::OnResultState);
}

void PlayerGroupController::OnResultState(const std::string& /*stageId*/,
                                          const Gameplay::GameplayResultObjective& /*result*/) {
    for (auto* player : GetAllPlayers())
        player->Reset();
}

std::vector<Network::BoosterAmountRecord> PlayerGroupController::MyBoosterAmounts(
    Equipment::EquipmentManager* equipment, const Equipment::EquipmentPreset* preset) {
    std::vector<Network::BoosterAmountRecord> amounts;
    if (equipment == nullptr || preset == nullptr)
        return amounts;
    // A booster the inventory has no amount for is left out instead of being sent with zero. With
    // 7 owned and a use limit of 3 the record says 3; with 2 owned and the same limit it says 2.
    for (Team::PlayerTeam team : {Team::PlayerTeam::Hider, Team::PlayerTeam::Seeker})
        if (auto booster = preset->GetBooster(team)) {
            int owned = 0;
            if (equipment->TryGetEquipmentAmount(booster->ID, owned))
                amounts.push_back({booster->ID, std::min(owned, booster->UseLimit)});
        }
    return amounts;
}

Network::InstantiatePlayerData PlayerGroupController::LocalPlayer(MainGame::GameController* game,
                                                                  Gameplay::GameplayController* gameplay) {
    std::string id, name;
    UserData::UserDataManager* users = game != nullptr ? game->GetUserDataManager() : nullptr;
    UserData::UserDataModel* user = users != nullptr ? users->UserData() : nullptr;
    // Each link from the game to the player data may be missing; id and name then stay empty and
    // the fallback below supplies only the id.
    if (user != nullptr && user->PlayerData != nullptr) {
        id = user->PlayerData->Id;
        name = user->PlayerData->Name;
    }
    // A match without a signed-in user (tools, tests) plays under the id the team rules know as this client's.
    if (id.empty() && gameplay != nullptr)
        id = GameplayTeams::LocalPlayerId(gameplay->GetTeamController());
    Equipment::EquipmentManager* equipment = game != nullptr ? game->GetEquipmentManager() : nullptr;
    Generic::NetworkBackend::PlayerEquipmentData data;
    if (equipment != nullptr)
        if (auto* mine = equipment->GetMyPresetData())
            data = mine->Clone();
    Network::InstantiatePlayerData record(id, name, data);
    // GetMyPreset's result lives until the end of this statement, so the raw pointer taken from it
    // is good for this call and must not be kept.
    record.BoosterAmounts =
        MyBoosterAmounts(equipment, equipment != nullptr ? equipment->GetMyPreset().get() : nullptr);
    return record;
}

void PlayerGroupController::CreatePlayer() {
    // Tested before either branch, so the switch stops local agents and room agents alike.
    if (failCreate)
        return;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        return;
    if (!isMultiPlayerMode) {
        std::string error;
        auto agent = runtime->Templates().Get(PlayerAgentController::AgentTemplateName, &error);
        if (!agent) {
            Engine::Log::Error("PlayerGroupController: no player agent template: " + error);
            return;
        }
        // This client plays every participant of a single-player match: the user's own from its data, the others
        // with their ids and no loadout.
        auto mine = LocalPlayer(SharedContext::Get<MainGame::GameController>(), gameplayController);
        std::vector<std::pair<Network::InstantiatePlayerData, bool>> participants;
        // Copied, not moved: the loop below still compares the table's ids with mine.PlayerId. The
        // user's entry goes in first, so its agent is also made first. With a table of A, B and C
        // and the user as B, the list holds B and then A and C in table order.
        participants.emplace_back(mine, true);
        if (gameplayController != nullptr)
            if (const auto table = GameplayTeams::FirstTeamData(gameplayController->GetTeamController()))
                for (const auto& [id, team] : *table)
                    if (id != mine.PlayerId)
                        participants.emplace_back(
                            Network::InstantiatePlayerData(id, id, Generic::NetworkBackend::PlayerEquipmentData()),
                            false);
        // The list is not used again after this loop, so each record is moved into its agent.
        for (auto& [data, isMine] : participants)
            if (auto* made = Engine::Instantiate(*agent))
                if (auto* controller = made->GetComponent<PlayerAgentController>())
                    controller->SetSinglePlayerData(std::move(data), isMine);
        return;
    }
    auto* client = RoomClient();
    if (client == nullptr || !client->InRoom()) {
        Engine::Log::Error("PlayerGroupController: not in a room; no agent spawned");
        return;
    }
    const auto record = LocalPlayer(SharedContext::Get<MainGame::GameController>(), gameplayController);
    const std::string data = record.Serialize();
    // An empty text means there is no record to announce, and an agent is not spawned without one.
    if (data.empty())
        return;
    // Only this client's agent is spawned here, at the origin without rotation. The text carries
    // its id, name, loadout and booster amounts along with the spawn.
    client->Instantiate(PlayerAgentController::AgentTemplateName, {0, 0, 0}, {0, 0, 0, 1}, 0, data);
}

bool PlayerGroupController::MayJoin(const std::string& playerId, int ownerActor, std::string& why) const {
    // The checks run in order and the first that fails sets `why`; on success `why` is left
    // untouched.
    if (GetPlayer(playerId) != nullptr) {
        why = "the player is registered already";
        return false;
    }
    // Catches an actor that already has an agent under a different player id, which the id check
    // above lets through.
    for (auto* player : GetAllPlayers())
        if (auto* agent = player->PlayerAgent(); agent != nullptr && agent->OwnerActor() == ownerActor) {
            why = "the actor has an agent already";
            return false;
        }
    // A missing or empty team table refuses nobody; only a table with entries restricts the ids.
    if (gameplayController != nullptr)
        if (const auto table = GameplayTeams::FirstTeamData(gameplayController->GetTeamController());
            table && !table->empty() && !table->Contains(playerId)) {
            why = "the player is not in the team table";
            return false;
        }
    // An id the directory does not know is refused just like one that belongs to someone else. If
    // the directory gives actor 3 for the id and the agent is owned by actor 4, the answer is no.
    const auto actor = GameMode::PlayerActorDirectory::ActorOf(playerId);
    if (!actor || *actor != ownerActor) {
        why = "the room does not vouch that the actor plays this player";
        return false;
    }
    return true;
}

bool PlayerGroupController::AddPlayer(PlayerController* player, bool isMyPlayer) {
    // GetPlayer passes over entries whose object is gone, so an id can be registered again after
    // its former player was destroyed.
    if (player == nullptr || GetPlayer(player->PlayerID()) != nullptr)
        return false;
    if (auto* container = PlayerContainer())
        player->GetTransform()->SetParent(container, true);
    // The local player is held twice, here and in the list, so RemovePlayer and Dispose have to
    // clear both.
    if (isMyPlayer)
        myPlayer.Reset(player);
    players.emplace_back(player);
    return true;
}

void PlayerGroupController::HandleInput(const GameInput::InputData& record) {
    if (auto* player = GetPlayer(record.ID))
        player->HandleInput(record);
}

void PlayerGroupController::Activate() {
    for (auto* player : GetAllPlayers())
        player->Activate();
}

void PlayerGroupController::Deactivate() {
    for (auto* player : GetAllPlayers())
        player->Deactivate();
}

bool PlayerGroupController::IsAllPlayerCreated() const {
    // Counts live players only, and both branches ask for an exact match, so one registration too
    // many also answers false.
    const int registered = GetPlayerAmount();
    if (!isMultiPlayerMode) {
        // Starts at one for this client's own player, which is the expected count when there is no
        // table or an empty one. A table of four with three players registered gives false; the
        // fourth registration turns it true.
        size_t participants = 1;
        if (gameplayController != nullptr)
            if (const auto table = GameplayTeams::FirstTeamData(gameplayController->GetTeamController());
                table && !table->empty())
                participants = table->size();
        return registered == static_cast<int>(participants);
    }
    auto* client = RoomClient();
    if (client == nullptr || !client->InRoom())
        return false;
    // Inactive room players are left out: with four listed and one of them inactive, three
    // registrations are enough.
    int roomPlayers = 0;
    for (const auto* player : client->PlayerList())
        if (!player->isInactive)
            ++roomPlayers;
    return registered == roomPlayers;
}

PlayerController* PlayerGroupController::MyPlayer() const {
    return myPlayer.Get();
}

std::vector<PlayerController*> PlayerGroupController::GetAllPlayers() const {
    // The result is a fresh vector, so callers can loop over it while a player's callback adds to
    // or removes from the registry. A player registered during such a pass is not visited until
    // the next one.
    std::vector<PlayerController*> all;
    for (const auto& player : players)
        if (auto* live = player.Get())
            all.push_back(live);
    return all;
}

PlayerController* PlayerGroupController::GetPlayer(const std::string& playerId) const {
    // A linear search in registration order. AddPlayer refuses an id that a live player holds.
    for (const auto& player : players)
        if (auto* live = player.Get(); live != nullptr && live->PlayerID() == playerId)
            return live;
    return nullptr;
}

bool PlayerGroupController::RemovePlayer(const std::string& playerId) {
    auto* player = GetPlayer(playerId);
    if (player == nullptr)
        return false;
    if (myPlayer.Get() == player)
        myPlayer.Reset();
    // Also sweeps out entries whose object is gone. An unknown id returns earlier, so the sweep
    // happens only along with a real removal.
    std::erase_if(players, [&](const auto& entry) { return entry.Get() == nullptr || entry.Get() == player; });
    return true;
}

void PlayerGroupController::UpdateLogic() {
    for (auto* player : GetAllPlayers())
        player->UpdateLogic();
}

void PlayerGroupController::FixedUpdateLogic() {
    for (auto* player : GetAllPlayers())
        player->FixedUpdateLogic();
}

void PlayerGroupController::Dispose() {
    // The handlers go first, so no gameplay event arrives while the list is being emptied. The
    // destructor's own Unsubscribe then has nothing left to do.
    Unsubscribe();
    myPlayer.Reset();
    players.clear();
}

}  // namespace Korvel::Hushling::Players
