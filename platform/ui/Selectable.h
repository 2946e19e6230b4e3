#pragma once

#include <string>

#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiBehaviour.h"

namespace Korvel::Platform::Ui {

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

// A widget a pointer can use. It is interactable when its own flag and every canvas group above allow it; its
// target graphic shows the state by a tint colour (and a sprite, when that state names one, for an Image).
class Selectable : public UiBehaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
public:
    Engine::Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::string normalSprite;
    std::string pressedSprite;
    std::string disabledSprite;

    void Fields(Engine::FieldVisitor& v) override;

    bool interactable() const { return isInteractable; }
    void SetInteractable(bool value);
    // The own flag and the canvas groups above.
    bool IsInteractable() const;
    SelectionState State() const { return state; }

    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void ApplyLook();

private:
    bool isInteractable = true;
    bool hovered = false;
    bool held = false;
    SelectionState state = SelectionState::Normal;
    SelectionState shown = SelectionState::Normal;
    bool lookApplied = false;
};

}  // namespace Korvel::Platform::Ui
