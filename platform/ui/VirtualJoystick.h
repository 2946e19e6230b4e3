#pragma once

#include "platform/engine/Ref.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiBehaviour.h"

namespace Korvel::Platform::Ui {

// A touch stick. While pressed or dragged it publishes the pointer's offset from the background's centre as the
// axes "Horizontal" and "Vertical" (-1..1, the background's radius being 1): inside the dead zone both read 0,
// beyond it the magnitude is rescaled to start from 0, so small moves do not jump. The thumb follows up to
// handleRange of the radius. Release, disable or destroy publishes 0, 0. Opacity is the alpha of both graphics.
class VirtualJoystick : public UiBehaviour, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
    static constexpr const char* horizontalAxis = "Horizontal";
    static constexpr const char* verticalAxis = "Vertical";

    // Without one, the stick's own rect is the background.
    Engine::Ref<RectTransform> background;
    Engine::Ref<RectTransform> thumb;
    float handleRange = 1;
    float deadZone = 0.1f;

    void Fields(Engine::FieldVisitor& v) override;

    float opacity() const { return alpha; }
    void SetOpacity(float value);
    Engine::Vector2 Value() const { return value; }

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Move(Engine::Vector2 screen);
    // Publishes with the thumb back at the centre.
    void Publish(Engine::Vector2 v);
    void SetAxes(Engine::Vector2 v);
    Engine::Vector2 value{0, 0};
    float alpha = 1;
};

}  // namespace Korvel::Platform::Ui
