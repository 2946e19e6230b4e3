/*
 * Moves a navigator point smoothly towards a clamped target. MoveNavigator merely stores the
 * target; the movement itself happens in Update, a step per frame, while the move flag is set. The
 * two event helpers are there for derived classes to raise.
 */
#include "game/stage/buildings/BaseExploreStage.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

void BaseExploreStage::Fields(Engine::FieldVisitor& visitor) {
    visitor("navigator", navigator);
    visitor("moveSpeed", moveSpeed);
    visitor("horizontalBound", horizontalBound);
    visitor("verticalBound", verticalBound);
}

Engine::Transform* BaseExploreStage::Navigator() const {
    auto* object = navigator.Get();
    return object != nullptr ? &object->transform() : nullptr;
}

void BaseExploreStage::SetMove(bool value) {
    isMove = value;
    // The target starts at the navigator's own position, so a new drag does not head for the
    // target left over from the last one.
    if (value)
        if (auto* point = Navigator())
            targetPos = point->position();
}

void BaseExploreStage::MoveNavigator(const Engine::Vector3& newPosition) {
    auto* point = Navigator();
    if (point == nullptr)
        return;
    // A bound given the wrong way round still gives a point between its two ends.
    auto clamp = [](float value, const Engine::Vector2& bound) {
        return std::clamp(value, std::min(bound.x, bound.y), std::max(bound.x, bound.y));
    };
    // The height is kept, so the navigator moves in the horizontal plane.
    targetPos = Engine::Vector3(clamp(newPosition.x, horizontalBound), point->position().y,
                                clamp(newPosition.z, verticalBound));
}

void BaseExploreStage::Update() {
    if (isMove)
        Moving();
}

void BaseExploreStage::Moving() {
    auto* point = Navigator();
    if (point == nullptr)
        return;
    const Engine::Vector3 position = point->position();
    const Engine::Vector3 offset = targetPos - position;
    const float distance = offset.Magnitude();
    // Stops the division below at zero distance; written as a negation it also catches a distance
    // that is not a number.
    if (!(distance > 0))
        return;
    // The share of the remaining way covered this frame: at speed 10 and 0.02 seconds the step is
    // 0.2, so t is 0.2 with 1 left. With 0.1 left it would be 2, is cut to 1, and the target
    // itself is assigned, free of rounding.
    const float t = std::clamp(Engine::Time::DeltaTime() * moveSpeed / distance, 0.0f, 1.0f);
    point->SetPosition(t >= 1.0f ? targetPos : position + offset * t);
}

void BaseExploreStage::OnExploreStarted() {
    if (!ExploreStarted.Empty())
        ExploreStarted.Invoke();
}

void BaseExploreStage::OnExploreEnded() {
    if (!ExploreEnded.Empty())
        ExploreEnded.Invoke();
}

}  // namespace Korvel::Hushling::Stage
