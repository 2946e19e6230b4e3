/*
 * Pairs Attach on waking with Detach on destruction, skipping Detach when the rect was never found
 * or already forgotten.
 */
#include "platform/ui/UiBehaviour.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace Korvel::Platform::Ui {

void UiBehaviour::Awake() {
    rect = &RectTransform::Require(*gameObject());
    Attach(*rect);
}

void UiBehaviour::OnDestroy() {
    if (rect != nullptr)
        Detach(*rect);
    rect = nullptr;
}

}  // namespace Korvel::Platform::Ui
