/*
 * Gives the generator a pattern's spots and passes placement calls on to the template root's
 * transform. GenerateObstacle makes at most one obstacle record from each returned spot.
 */
#include "game/stage/generator/ObstaclePatternController.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(ObstaclePatternController, "Korvel.Hushling.Stage.ObstaclePatternController")

void ObstaclePatternController::Fields(Engine::FieldVisitor& visitor) {
    visitor("patternPoints", patternPoints);
    visitor("obstacleCreatedRate", obstacleCreatedRate);
}

std::vector<Engine::Vector3> ObstaclePatternController::PatternPoints() const {
    std::vector<Engine::Vector3> points;
    // A local position is relative to the spot's direct parent, so it equals the offset from the
    // pattern's centre only for spots placed directly under an unscaled, unrotated root.
    for (const auto& point : patternPoints)
        if (Engine::GameObject* object = point.Get())
            points.push_back(object->transform().localPosition());
    return points;
}

void ObstaclePatternController::SetParent(Engine::Transform* parent) {
    transform().SetParent(parent);
}

void ObstaclePatternController::SetPosition(const Engine::Vector3& position) {
    transform().SetPosition(position);
}

void ObstaclePatternController::SetRotation(const Engine::Vector3& eulerAngles) {
    transform().SetEulerAngles(eulerAngles);
}

}  // namespace Korvel::Hushling::Stage
