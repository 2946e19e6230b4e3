/*
 * Routes pointer clicks through Press(), so clicks and calls from code pass the same active and
 * interactable test before onClick fires.
 */
#include "platform/ui/Button.h"

#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::Button, "Korvel.Platform.UI.Button")

namespace Korvel::Platform::Ui {

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    onClick.Invoke();
}

}  // namespace Korvel::Platform::Ui
