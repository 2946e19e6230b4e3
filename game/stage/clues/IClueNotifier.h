#pragma once

#include <string>

#include "platform/engine/Math.h"

namespace Korvel::Engine {
class Transform;
}

namespace Korvel::Hushling::Stage {

// Something a clue can point at: a hider player or a decoy. Looked up among the scene's active components.
class IClueNotifier {
public:
    virtual ~IClueNotifier() = default;
    virtual std::string GetID() const = 0;
    virtual Engine::Vector3 GetPosition() const = 0;
    virtual Engine::Transform* GetTransform() const = 0;
    // Whether it counts as a clue now (a player only while a hider and not dying; a decoy always).
    virtual bool IsClue() const = 0;
};

}  // namespace Korvel::Hushling::Stage
