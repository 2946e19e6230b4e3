#include "game/match/mode/GameModeController.h"

#include "game/multiplayer/network/PhotonGameNetworkManager.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::GameMode {

GameModeController::GameModeController() {
    auto* go = Engine::GameObject::Create("PhotonGameNetworkManager");
    if (go != nullptr)
        networkManager.Reset(go->AddComponent<Network::PhotonGameNetworkManager>());
}

GameModeController::~GameModeController() = default;

bool GameModeController::IsMultiPlayerMode() const {
    int bits = static_cast<int>(currentMode);
    return (bits & ~static_cast<int>(GameModes::SingleMode)) != 0;
}

bool GameModeController::IsMasterClient() const {
    if (!IsMultiPlayerMode())
        return true;
    auto* network = Platform::Rooms::RoomNetwork::Current();
    auto* client = network != nullptr ? network->Client() : nullptr;
    return client != nullptr && client->IsMasterClient();
}

}  // namespace Korvel::Hushling::GameMode
