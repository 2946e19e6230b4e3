/*
 * Finds a runtime's axis table through its extensions and lets callers poll the current runtime
 * without holding a reference.
 */
#include "platform/ui/InputAxes.h"

#include "platform/engine/Runtime.h"

namespace Korvel::Platform::Ui {

InputAxes& InputAxes::Of(Engine::Runtime& runtime) { return runtime.Extension<InputAxes>(); }

float InputAxes::GetAxis(std::string_view name) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? Of(*runtime).Get(name) : 0.0f;
}

}  // namespace Korvel::Platform::Ui
