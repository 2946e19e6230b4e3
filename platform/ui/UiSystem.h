#pragma once

#include <memory>
#include <vector>

#include "platform/ui/EventSystem.h"
#include "platform/ui/UiTypes.h"

namespace Korvel::Engine {
class Runtime;
class GameObject;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Ui {

class Canvas;
class Graphic;
class RectTransform;

// One drawn graphic of the last layout, in draw order (later ones on top).
struct DrawEntry {
    Graphic* graphic = nullptr;
    RectTransform* rect = nullptr;
    UiRect worldRect;
    UiRect clip;  // valid when clipped
    bool clipped = false;
    float groupAlpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    int sortingOrder = 0;
};

// The UI of one runtime (UiSystem::Of). Every frame, in the input phase, it lays the canvases out (rects, layout
// groups, size fitters, canvas groups, the draw list) and then routes pointer input through its event system. The
// draw list holds plain pointers valid until the next layout; disabling or destroying a canvas removes it at
// once. Main thread only.
class UiSystem {
public:
    static UiSystem& Of(Engine::Runtime& runtime);
    UiSystem() = default;
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Lays out every active root canvas for the current screen record.
    void Layout();
    // Layout, then the queued and current pointer input (what the frame's input phase runs).
    void Tick();

    const std::vector<DrawEntry>& DrawList() const { return drawList; }
    // The topmost graphic taking pointers at a screen point, or nullptr.
    const DrawEntry* Raycast(Engine::Vector2 screenPoint) const;

    EventSystem& Events() { return events; }
    Engine::Runtime* runtime() const { return owner; }

    // A graphic going away leaves the draw list at once, so nothing reads it before the next layout.
    void Forget(const Graphic* graphic);

    // Canvases register themselves while enabled.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

private:
    struct Context;
    void Attach(Engine::Runtime& runtime);
    void LayOutCanvas(Canvas& canvas, float screenW, float screenH);
    void Visit(RectTransform& rect, const Context& parent, bool isCanvasRoot);

    Engine::Runtime* owner = nullptr;
    std::vector<Canvas*> canvases;
    std::vector<DrawEntry> drawList;
    EventSystem events{*this};
};

}  // namespace Korvel::Platform::Ui
