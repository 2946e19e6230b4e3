#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/ui/UiTypes.h"

namespace Korvel::Platform::Ui {

class Graphic;
class CanvasGroup;
class Canvas;
class LayoutGroup;
class ContentSizeFitter;
class RectMask;
class LayoutElement;

// The rectangle of a UI object inside its parent's rectangle. Anchors (0..1 of the parent's size) fix the
// corners' reference points, the pivot (0..1 of its own size) is the point anchoredPosition places and local
// scale grows around; sizeDelta is the size beyond the anchors' span. Units are the canvas's reference units;
// the engine transform's local scale (x, y) scales the rect and its subtree.
// The world rect (screen pixels) comes from the last layout pass (UiSystem::Layout, run every frame before input),
// which also applies layout groups and size fitters.
class RectTransform final : public Engine::Component {
public:
    Engine::Vector2 anchorMin{0.5f, 0.5f};
    Engine::Vector2 anchorMax{0.5f, 0.5f};
    Engine::Vector2 pivot{0.5f, 0.5f};
    Engine::Vector2 anchoredPosition{0, 0};
    Engine::Vector2 sizeDelta{100, 100};

    void Fields(Engine::FieldVisitor& v) override;
    bool ReportsUnknownFields() const override { return true; }

    // Gets the object's rect transform, adding one when it has none.
    static RectTransform& Require(Engine::GameObject& object);

    Engine::Vector2 offsetMin() const { return anchoredPosition - Engine::Vector2::Scale(sizeDelta, pivot); }
    Engine::Vector2 offsetMax() const {
        return anchoredPosition + Engine::Vector2::Scale(sizeDelta, Engine::Vector2(1 - pivot.x, 1 - pivot.y));
    }
    void SetOffsetMin(Engine::Vector2 value);
    void SetOffsetMax(Engine::Vector2 value);
    // Fills the parent: anchors 0..1, no offsets.
    void Stretch();

    // In reference units, relative to the pivot (x, y is the lower-left corner), as of the last layout.
    UiRect rect() const;
    // In screen pixels, as of the last layout.
    const UiRect& WorldRect() const { return worldRect; }
    // Screen pixels per reference unit for this rect's content (canvas scale times the scales down to here).
    Engine::Vector2 WorldScale() const { return worldScale; }
    // False until a layout has placed this rect under an active canvas.
    bool IsLaidOut() const { return laidOut; }

    // The parent's rect transform, or nullptr at a root.
    RectTransform* parentRect() const;

    // The canvas groups above (and on) this rect, as of the last layout.
    float GroupAlpha() const { return groupAlpha; }
    bool GroupsAllowInteraction() const { return groupInteractable; }

    // Raised by the layout when the world size changes.
    Engine::Event<> dimensionsChanged;

    // The UI components of this object that the per-frame pass reads, kept here so it needs no look-ups.
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    Canvas* canvas = nullptr;
    LayoutGroup* layout = nullptr;
    ContentSizeFitter* fitter = nullptr;
    RectMask* mask = nullptr;
    LayoutElement* element = nullptr;

    // The children's rect transforms (nullptr for a child without one), in sibling order. Kept between frames and
    // rebuilt when the children change or a child's rect transform comes or goes.
    struct ChildLink {
        Engine::Transform* transform;
        RectTransform* rect;
    };
    const std::vector<ChildLink>& ChildRects();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class UiSystem;
    UiRect worldRect{};
    Engine::Vector2 worldScale{1, 1};
    bool laidOut = false;
    float groupAlpha = 1;
    bool groupInteractable = true;
    std::vector<ChildLink> childLinks;
    bool childLinksValid = false;
    void InvalidateParentLinks();
};

}  // namespace Korvel::Platform::Ui
