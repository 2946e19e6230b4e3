#pragma once

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::GameInput {

// The player's input source (registered once initialised). It makes no input records of its own.
class InputController final : public Engine::Component {
public:
    void Init();
    bool IsInitialized() const { return isInitialized; }

protected:
    void OnDestroy() override;

private:
    bool isInitialized = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::GameInput
