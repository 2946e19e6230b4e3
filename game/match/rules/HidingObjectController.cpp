#include "game/match/rules/HidingObjectController.h"

#include "game/match/gamedata/HidingObjectData.h"

namespace Korvel::Hushling::HidingObject {

HidingObjectController::HidingObjectController(Gameplay::GameplayController* gameplayController)
    : gameplayController(gameplayController) {}
HidingObjectController::~HidingObjectController() = default;

std::shared_ptr<const GameData::HidingObjectData> HidingObjectController::SelectHidingObject(
    const std::string& hidingObjectId, bool /*isAutoSelect*/) {
    return GetHidingObjectData(hidingObjectId);
}
std::shared_ptr<const GameData::HidingObjectData> HidingObjectController::GetHidingObjectData(
    const std::string& /*hidingObjectId*/) const {
    return nullptr;
}
std::shared_ptr<const GameData::HidingObjectData> HidingObjectController::GetRandomHidingObject() const {
    return nullptr;
}
void HidingObjectController::EndSelection() {}
void HidingObjectController::Dispose() {}

}  // namespace Korvel::Hushling::HidingObject
