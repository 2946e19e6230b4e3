#pragma once

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::Tutorial {

// The StarterTutorial scene's controller (registered while it exists), which the StarterTutorial application
// state waits on. It runs no tutorial script: IsFinishedStarterTutorial turns true when SetFinished is called.
class StarterTutorialController final : public Engine::Component {
public:
    bool IsFinishedStarterTutorial() const { return isFinished; }
    void SetFinished() { isFinished = true; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool isFinished = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::Tutorial
