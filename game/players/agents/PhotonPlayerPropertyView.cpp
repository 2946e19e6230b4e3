/*
 * Carries one float, the move speed, between the agent's property and its network view. BindStream
 * gives the view a callback to read when it sends; Update polls the view on the other clients and
 * writes the value into the property.
 */
#include "game/players/agents/PhotonPlayerPropertyView.h"

#include <cmath>

#include "game/players/agents/PlayerProperty.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/NetworkViewComponent.h"

namespace Korvel::Hushling::Players {

HUSHLING_REGISTER_COMPONENT(PhotonPlayerPropertyView, "Korvel.Hushling.Players.PhotonPlayerPropertyView")

void PhotonPlayerPropertyView::Awake() {
    BindStream();
}

void PhotonPlayerPropertyView::Setup(PlayerProperty* property) {
    playerProperty = property;
    BindStream();
}

// Awake, Setup and OnNetworkInstantiate may call this in any order: the callback reads
// playerProperty when it runs, so a binding made before Setup gives 0 until the property arrives.
void PhotonPlayerPropertyView::BindStream() {
    auto* view = gameObject() != nullptr ? gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>()
                                         : nullptr;
    if (view == nullptr)
        return;
    // The view calls this only while it is this client's; it lives on the same object as this component.
    view->SetStreamValueSource([this] {
        return playerProperty != nullptr ? playerProperty->CharacterMovementCurrentMoveSpeed : 0.0f;
    });
}

void PhotonPlayerPropertyView::Update() {
    if (playerProperty == nullptr)
        return;
    auto* view = gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>();
    if (view == nullptr || view->IsMine() || view->ViewId() == 0)
        return;
    const float received = view->ReceivedStreamValue();
    // NaN or -1 leaves the last speed in place; 0 is stored.
    if (std::isfinite(received) && received >= 0)
        playerProperty->CharacterMovementCurrentMoveSpeed = received;
}

}  // namespace Korvel::Hushling::Players
