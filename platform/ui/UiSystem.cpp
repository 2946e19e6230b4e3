/*
 * Computes where each active UI rect lies on screen and which graphics are drawn, then hands over
 * to pointer input. Layout takes the enabled root canvases and walks each tree from parent to
 * child, passing down a context of rect, scale, group state, clip and sorting order. The walk
 * writes the results onto the rects and appends graphics to the draw list, which Raycast later
 * reads backwards. Input therefore depends on a layout having run first, and whatever leaves the
 * tree in between must also leave the draw list.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/engine/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DebugButtons.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/engine/Screen.h"

namespace Korvel::Platform::Ui {

using Engine::Vector2;

// What a rect inherits from its ancestors. Each visit changes its own copy, so a mask or group
// affects the subtree below it and not its siblings.
struct UiSystem::Context {
    UiRect rect;
    Vector2 scale{1, 1};
    float alpha = 1;
    bool interactable = true;
    bool blocks = true;
    bool clipped = false;
    UiRect clip;
    int sortingOrder = 0;
};

UiSystem& UiSystem::Of(Engine::Runtime& runtime) {
    auto& ui = runtime.Extension<UiSystem>();
    // No owner means the extension was just created; attaching only then keeps the input phase
    // from running Tick twice a frame.
    if (ui.owner == nullptr)
        ui.Attach(runtime);
    return ui;
}

UiSystem::~UiSystem() = default;

void UiSystem::Attach(Engine::Runtime& runtime) {
    owner = &runtime;
    runtime.AddPhaseCallback(Engine::FramePhase::Input, [this] { Tick(); });
}

void UiSystem::AddCanvas(Canvas* canvas) {
    if (std::find(canvases.begin(), canvases.end(), canvas) == canvases.end())
        canvases.push_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
    std::erase(canvases, canvas);
    // The draw list may point into the canvas's subtree; it is rebuilt at the next layout.
    drawList.clear();
}

void UiSystem::Tick() {
    DebugButtons::Of(*owner).BeginFrame();
    Layout();
    events.Process();
}

void UiSystem::Layout() {
    drawList.clear();
    if (owner == nullptr)
        return;
    const Engine::ScreenState& screen = Engine::ScreenState::Of(*owner);
    // A canvas enabling another during layout would change the list; lay out a snapshot.
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled() && c->rectTransform() != nullptr && c->isRootCanvas())
            roots.push_back(c);
    for (Canvas* c : roots)
        LayOutCanvas(*c, static_cast<float>(screen.width), static_cast<float>(screen.height));
    // The sort must be stable: entries with equal orders keep the order of the walk, so orders 0,
    // 5, 0 become 0, 0, 5 with the first 0 still beneath the second.
    bool sorted = std::is_sorted(drawList.begin(), drawList.end(),
                                 [](const DrawEntry& a, const DrawEntry& b) { return a.sortingOrder < b.sortingOrder; });
    if (!sorted)
        std::stable_sort(drawList.begin(), drawList.end(),
                         [](const DrawEntry& a, const DrawEntry& b) { return a.sortingOrder < b.sortingOrder; });
}

void UiSystem::LayOutCanvas(Canvas& canvas, float screenW, float screenH) {
    RectTransform& rt = *canvas.rectTransform();
    float s = canvas.ScaleFor(screenW, screenH);
    Context root;
    root.rect = {0, 0, screenW, screenH};
    root.scale = {s, s};
    root.sortingOrder = canvas.sortingOrder;
    // The canvas's rect measures the screen in reference units.
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0, 0};
    rt.anchoredPosition = {0, 0};
    // On a 1920 by 1080 screen with a scale of 2 the canvas measures 960 by 540 units, while the
    // root context's rect stays in pixels.
    rt.sizeDelta = {screenW / s, screenH / s};
    Visit(rt, root, true);
}

void UiSystem::Visit(RectTransform& rt, const Context& parent, bool isCanvasRoot) {
    Engine::GameObject& go = *rt.gameObject();
    // Leaves out the whole subtree, since children are reached only through this call.
    if (!go.activeInHierarchy() || !rt.enabled())
        return;

    // Children that a layout group or fitter arranges.
    auto collectLayoutChildren = [&](std::vector<RectTransform*>& out) {
        out.clear();
        for (const auto& link : rt.ChildRects()) {
            RectTransform* crt = link.rect;
            if (crt == nullptr || crt->IsDestroyed() || !link.transform->gameObject()->activeInHierarchy())
                continue;
            if (auto* e = crt->element; e != nullptr && e->enabled() && e->ignoreLayout)
                continue;
            out.push_back(crt);
        }
    };

    LayoutGroup* group = rt.layout != nullptr && rt.layout->enabled() ? rt.layout : nullptr;
    std::vector<RectTransform*> children;
    if (group != nullptr)
        collectLayoutChildren(children);
    // Runs before the rect is computed below, which reads sizeDelta. A canvas root is left alone
    // because LayOutCanvas has just set its size, and a negative wanted size keeps the current
    // one.
    if (!isCanvasRoot && rt.fitter != nullptr && rt.fitter->enabled()) {
        Vector2 wanted{-1, -1};
        if (group != nullptr)
            wanted = group->PreferredSize(children);
        else if (rt.graphic != nullptr)
            wanted = rt.graphic->PreferredSize();
        // The fitted size replaces the size beyond the anchors' span.
        if (rt.fitter->horizontalFit == FitMode::PreferredSize && wanted.x >= 0)
            rt.sizeDelta.x = wanted.x - (rt.anchorMax.x - rt.anchorMin.x) * (parent.rect.width / parent.scale.x);
        // For a parent 800 pixels high at scale 2, that is 400 units, anchors from 0 to 0.5 span
        // 200; a wanted height of 300 then leaves a sizeDelta.y of 100.
        if (rt.fitter->verticalFit == FitMode::PreferredSize && wanted.y >= 0)
            rt.sizeDelta.y = wanted.y - (rt.anchorMax.y - rt.anchorMin.y) * (parent.rect.height / parent.scale.y);
    }

    Context here = parent;
    if (isCanvasRoot) {
        here.rect = parent.rect;
        here.scale = parent.scale;
    } else {
        // Anchors are fractions of the parent in pixels; sizeDelta and anchoredPosition are units
        // times the parent's scale. Along x, with a parent from 0 to 800 at scale 2, both anchors
        // and the pivot at 0.5, sizeDelta 100 and position 10, the pivot lands at 420 and the rect
        // runs from 320 to 520. A local scale of 2 widens it about the pivot, from 220 to 620.
        Vector2 ls{go.transform().localScale().x, go.transform().localScale().y};
        Vector2 pmin = parent.rect.min();
        Vector2 psize = parent.rect.size();
        Vector2 aMin = pmin + Vector2::Scale(rt.anchorMin, psize);
        Vector2 aMax = pmin + Vector2::Scale(rt.anchorMax, psize);
        Vector2 span = aMax - aMin;
        Vector2 size = span + Vector2::Scale(rt.sizeDelta, parent.scale);
        Vector2 pivotAt = aMin + Vector2::Scale(span, rt.pivot) + Vector2::Scale(rt.anchoredPosition, parent.scale);
        Vector2 scaled = Vector2::Scale(size, ls);
        Vector2 min = pivotAt - Vector2::Scale(rt.pivot, scaled);
        here.rect = {min.x, min.y, scaled.x, scaled.y};
        here.scale = Vector2::Scale(parent.scale, ls);
        if (rt.canvas != nullptr && rt.canvas->enabled() && rt.canvas->overrideSorting)
            here.sortingOrder = rt.canvas->sortingOrder;
    }
    // Compared before the old rect is overwritten. A first layout doesn't count as a change.
    bool sizeChanged = rt.laidOut && (rt.worldRect.width != here.rect.width || rt.worldRect.height != here.rect.height);
    rt.worldRect = here.rect;
    rt.worldScale = here.scale;
    rt.laidOut = true;

    // Nested groups multiply: 0.5 inside 0.5 gives 0.25, whereas ignoring the parents gives 0.5
    // and also drops their interactable and raycast flags.
    if (CanvasGroup* g = rt.group; g != nullptr && g->enabled()) {
        if (g->ignoreParentGroups) {
            here.alpha = g->alpha;
            here.interactable = g->interactable;
            here.blocks = g->blocksRaycasts;
        } else {
            here.alpha *= g->alpha;
            here.interactable = here.interactable && g->interactable;
            here.blocks = here.blocks && g->blocksRaycasts;
        }
    }
    rt.groupAlpha = here.alpha;
    rt.groupInteractable = here.interactable;

    // Listed before the children, so they draw on top, and before the mask below, so a mask's own
    // graphic is clipped only by its ancestors.
    if (Graphic* graphic = rt.graphic; graphic != nullptr && graphic->enabled()) {
        graphic->groupAlpha = here.alpha;
        graphic->listed = true;
        drawList.push_back({graphic, &rt, here.rect, here.clip, here.clipped, here.alpha, here.interactable,
                            here.blocks, here.sortingOrder});
    }
    if (RectMask* m = rt.mask; m != nullptr && m->enabled()) {
        // Nested masks intersect: a clip from 0 to 100 and a rect from 80 to 130 leave 80 to 100.
        // Disjoint ones give a size of zero, never a negative one.
        if (here.clipped) {
            float x0 = std::max(here.clip.x, here.rect.x), y0 = std::max(here.clip.y, here.rect.y);
            float x1 = std::min(here.clip.x + here.clip.width, here.rect.x + here.rect.width);
            float y1 = std::min(here.clip.y + here.clip.height, here.rect.y + here.rect.height);
            here.clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        } else {
            here.clip = here.rect;
        }
        here.clipped = true;
    }

    // Comes after this rect's size is known and before the children are visited, so their rects
    // are computed from the arranged values.
    if (group != nullptr)
        group->Arrange(rt.rect().size(), children);

    // Only this rect's own visit rebuilds its links, so they stay put while the children are visited.
    const auto& links = rt.ChildRects();
    for (size_t i = 0; i < links.size(); ++i) {
        RectTransform* crt = links[i].rect;
        if (crt != nullptr && !crt->IsDestroyed())
            Visit(*crt, here, false);
    }
    // Raised after the subtree is done, so listeners find the children's new rects too.
    if (sizeChanged)
        rt.dimensionsChanged.Invoke();
}

void UiSystem::Forget(const Graphic* graphic) {
    std::erase_if(drawList, [&](const DrawEntry& e) { return e.graphic == graphic; });
}

// Walks from the last drawn to the first, so the topmost match wins. Interactability isn't
// consulted: a disabled graphic that blocks raycasts still hides what lies under it.
const DrawEntry* UiSystem::Raycast(Vector2 p) const {
    for (auto it = drawList.rbegin(); it != drawList.rend(); ++it) {
        const DrawEntry& e = *it;
        if (!e.blocksRaycasts || !e.graphic->raycastTarget || !e.worldRect.Contains(p))
            continue;
        if (e.clipped && !e.clip.Contains(p))
            continue;
        return &e;
    }
    return nullptr;
}

}  // namespace Korvel::Platform::Ui
