#include "game/players/input/InputController.h"

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::GameInput::InputController, "Korvel.Hushling.GameInput.InputController")

namespace Korvel::Hushling::GameInput {

using ::Korvel::Utilities::SharedContext;

void InputController::Init() {
    if (isInitialized)
        return;
    isInitialized = true;
    registration = SharedContext::Register<InputController>(this);
}

void InputController::OnDestroy() {
    registration.Release();
}

}  // namespace Korvel::Hushling::GameInput
