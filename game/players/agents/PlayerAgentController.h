#pragma once

#include <memory>
#include <optional>

#include "game/players/agents/PlayerNetworkData.h"
#include "game/players/agents/PlayerProperty.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transform.h"

namespace Korvel::Platform::Rooms {
class NetworkViewComponent;
}
namespace Korvel::Hushling::Players {

class PhotonPlayerPropertyView;
class PlayerController;
class PlayerRpcController;

// A match participant's networked agent, on every client for every room player: made from the template
// "Photon/Prefabs/Characters/PlayerAgent" (copied by the room service in a room match, locally in single player).
// When it starts it builds the character under `characterContianer` from its instantiation data (or the local
// user's loadout in single player), sets up the character's PlayerController, registers it in the match's player
// group and wires its remote calls. An agent whose data is unreadable, or that claims a player id outside the team
// table, of another actor, already registered, or that is a second agent of one owner, is refused (logged) and
// stays unregistered. Main thread only.
class PlayerAgentController final : public Engine::Component {
public:
    static constexpr const char* AgentTemplateName = "Photon/Prefabs/Characters/PlayerAgent";

    // Editor fields: rpcController, characterContianer, photonPlayerPropertyView (object paths).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<PlayerRpcController> rpcController;
    Engine::Ref<Engine::GameObject> characterContianer;
    Engine::Ref<PhotonPlayerPropertyView> photonPlayerPropertyView;

    Players::PlayerProperty* PlayerProperty() const { return playerProperty.get(); }
    PlayerRpcController* GetPlayerRpcController() const { return rpcController.Get(); }
    Platform::Rooms::NetworkViewComponent* NetworkView() const;
    Engine::Transform* CharacterContainer() const;
    // The built player, null until set up.
    PlayerController* GetPlayerController() const { return playerController.Get(); }
    // This client's user plays it: in single player the agent made for the user, else the network view is mine.
    bool IsLocalPlayer() const;
    // Single player, or this client holds the room's master role now.
    bool IsMasterPlayer() const;
    bool IsSinglePlayerMode() const { return isSinglePlayerMode; }
    // The room actor that owns the agent; 0 in single player.
    int OwnerActor() const;
    bool IsSetupFinished() const { return isSetupFinished; }
    // Single player: the participant this copy stands for, given right after it is made (before it starts), and
    // whether it is the one this client's user plays.
    void SetSinglePlayerData(Network::InstantiatePlayerData data, bool isMine);

protected:
    void Start() override;

private:
    Engine::Task<> Init();
    Engine::Task<bool> SetupPlayer();

    std::unique_ptr<Players::PlayerProperty> playerProperty;
    Engine::Ref<PlayerController> playerController;
    bool isSinglePlayerMode = false;
    bool isSetupFinished = false;
    std::optional<Network::InstantiatePlayerData> singlePlayerData;
    bool isMineInSinglePlayer = true;
};

}  // namespace Korvel::Hushling::Players
