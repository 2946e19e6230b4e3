#include "game/players/collision/CharacterCollisionController.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

namespace Korvel::Hushling::Players {

HUSHLING_REGISTER_COMPONENT(CharacterCollisionController, "Korvel.Hushling.Players.CharacterCollisionController")

void CharacterCollisionController::Fields(Engine::FieldVisitor& visitor) {
    visitor("firePointContainer", firePointContainer);
    visitor("componentContainer", componentContainer);
}

void CharacterCollisionController::Init(std::shared_ptr<const Equipment::EquipmentPreset> value) {
    preset = std::move(value);
}

bool CharacterCollisionController::IsHitboxCreateCompleted() const {
    return true;
}

Engine::Transform* CharacterCollisionController::GetHitboxTransform() const {
    return nullptr;
}

void CharacterCollisionController::ActivateHitbox() {}

bool CharacterCollisionController::HaveHitboxInList() const {
    return false;
}

bool CharacterCollisionController::HaveHiderInHitbox() const {
    return false;
}

void CharacterCollisionController::ClearAllHiderInHitbox() {}

bool CharacterCollisionController::TryGetHidersInHitbox(std::vector<std::string>& hiders) {
    hiders.clear();
    return false;
}

}  // namespace Korvel::Hushling::Players
