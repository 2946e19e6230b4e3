#pragma once

#include "game/stage/clues/BaseMarker.h"

namespace Korvel::Engine {
class Transform;
}

namespace Korvel::Hushling::Stage {

// The trace clue's marker: it follows its target every frame while the target exists.
class TraceMarker final : public BaseMarker {
public:
    void SetTarget(Engine::Transform* target);
    Engine::Transform* Target() const;
    void Follow();

protected:
    void Update() override;

private:
    // Held through its object, so a target that left the match is seen gone.
    Engine::Ref<Engine::GameObject> target;
};

}  // namespace Korvel::Hushling::Stage
