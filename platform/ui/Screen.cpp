/*
 * Fetches the screen record that the given runtime holds as an extension.
 */
#include "platform/ui/Screen.h"

#include "platform/engine/Runtime.h"

namespace Korvel::Platform::Ui {

ScreenRecord& ScreenRecord::Of(Engine::Runtime& runtime) { return runtime.Extension<ScreenRecord>(); }

}  // namespace Korvel::Platform::Ui
