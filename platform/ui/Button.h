#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace Korvel::Platform::Ui {

// A click target. A click reaches the listeners only while the button is interactable (its own flag and the
// canvas groups above) and active; listeners run in the order added, over a snapshot.
class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> onClick;

    void Fields(Engine::FieldVisitor& v) override { Selectable::Fields(v); }
    void OnPointerClick(PointerEventData& e) override;
    // What a click does, for code and the driver's keyboard submit; ignored when not interactable.
    void Press();
};

}  // namespace Korvel::Platform::Ui
