#pragma once

#include "platform/engine/Component.h"
#include "platform/rooms/NetworkViewComponent.h"

namespace Korvel::Hushling::Players {

class PlayerProperty;

// The agent's one-float stream: its owner sends the current move speed at each stream tick of the agent's network
// view; the other clients store what they receive, and the owner ignores what comes back. A negative or
// non-finite value received is ignored. Without a property nothing is sent or stored. Main thread only.
class PhotonPlayerPropertyView final : public Engine::Component, public Platform::Rooms::INetworkInstantiateReceiver {
public:
    // `property` is the agent's own and lives as long as the agent.
    void Setup(PlayerProperty* property);
    PlayerProperty* Property() const { return playerProperty; }

    void OnNetworkInstantiate(const Platform::Rooms::NetworkView& /*view*/) override { BindStream(); }

protected:
    void Awake() override;
    void Update() override;

private:
    void BindStream();

    PlayerProperty* playerProperty = nullptr;
};

}  // namespace Korvel::Hushling::Players
