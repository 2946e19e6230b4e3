/*
 * Registers the concrete melee hit box and holds the rules by which hit boxes and bullets judge a
 * touched object. The templates call PlayerOf first and log when it gives null, since the later
 * rules take a player by reference. With the bodies here, the hit-box header needs only a forward
 * declaration of PlayerController.
 */
#include "game/players/collision/HitBoxCollisionController.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/agents/PlayerController.h"
#include "platform/engine/ComponentRegistry.h"

namespace Korvel::Hushling::Players {

HUSHLING_REGISTER_COMPONENT(HitBoxCollisionController<>, "Korvel.Hushling.Players.HitBoxCollisionController")

namespace HitBoxRules {

PlayerController* PlayerOf(Engine::GameObject& object) {
    return object.GetComponentInParent<PlayerController>();
}

bool IsHittableHider(const PlayerController& player) {
    const CharacterInteractionController* interaction = player.InteractionController();
    // A hider without an interaction controller counts as not hittable; the null test has to stay
    // ahead of CanHit.
    return player.IsHider() && interaction != nullptr && interaction->CanHit();
}

const std::string& PlayerIdOf(const PlayerController& player) {
    return player.PlayerId();
}

void LogNoPlayer(std::string_view className, std::string_view method, const Engine::GameObject& object) {
    Utilities::DebugLogHelper::LogError(Utilities::DebugLogHelper::Format(
        className, method, "'" + object.name() + "' carries the target tag but no PlayerController; skipped"));
}

void LogMissingObject() {
    Utilities::DebugLogHelper::LogError("[HitBoxCollisionController] TryGetHidersInHitbox : Missing object");
}

}  // namespace HitBoxRules

}  // namespace Korvel::Hushling::Players
