#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Stage {

// The explore view's base: a navigator point the explore camera follows, dragged across a bounded rectangle of
// the stage. SetMove(true) at drag start, MoveNavigator while dragging, SetMove(false) at drag end; while moving
// the navigator covers `moveSpeed` metres a second towards its target and lands exactly on it.
class BaseExploreStage : public Engine::Component {
public:
    Engine::Event<> ExploreStarted;
    Engine::Event<> ExploreEnded;

    // Editor fields: navigator (object path), moveSpeed, horizontalBound (min, max x), verticalBound (min, max z).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> navigator;
    float moveSpeed = 10;
    Engine::Vector2 horizontalBound;
    Engine::Vector2 verticalBound;

    Engine::Transform* Navigator() const;
    void SetMove(bool value);
    void MoveNavigator(const Engine::Vector3& newPosition);
    bool IsMove() const { return isMove; }
    const Engine::Vector3& TargetPos() const { return targetPos; }

protected:
    void Update() override;
    void Moving();
    void OnExploreStarted();
    void OnExploreEnded();

private:
    Engine::Vector3 targetPos;
    bool isMove = false;
};

}  // namespace Korvel::Hushling::Stage
