/*
 * Converts between the ways of describing a UI rectangle and keeps the links that let a layout
 * pass walk the tree without component look-ups. Edits change only the anchors, position and size;
 * rect() reads the world values of the last layout, so it doesn't reflect an edit until the next
 * one. Creation and destruction mark the parent's cached child links stale.
 */
#include "platform/ui/RectTransform.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/UiBehaviour.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::RectTransform, "Korvel.Platform.UI.RectTransform")

namespace Korvel::Platform::Ui {

using Engine::Vector2;

void RectTransform::Fields(Engine::FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

RectTransform& RectTransform::Require(Engine::GameObject& object) {
    if (auto* existing = object.GetComponent<RectTransform>())
        return *existing;
    return *object.AddComponent<RectTransform>();
}

// Moves the lower-left corner and leaves the upper-right where it is. With a centred pivot, size
// 100 and position 0, raising the x offset from -50 to -30 gives size 80 and position 10, so the
// right edge stays at 50.
void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 change = value - offsetMin();
    sizeDelta = sizeDelta - change;
    anchoredPosition = anchoredPosition + Vector2::Scale(change, Vector2(1 - pivot.x, 1 - pivot.y));
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 change = value - offsetMax();
    sizeDelta = sizeDelta + change;
    anchoredPosition = anchoredPosition + Vector2::Scale(change, pivot);
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

UiRect RectTransform::rect() const {
    // A zero scale yields a zero size instead of a division by zero.
    float w = worldScale.x != 0 ? worldRect.width / worldScale.x : 0;
    float h = worldScale.y != 0 ? worldRect.height / worldScale.y : 0;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

RectTransform* RectTransform::parentRect() const {
    Engine::Transform* p = gameObject() != nullptr ? transform().parent() : nullptr;
    return p != nullptr ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

const std::vector<RectTransform::ChildLink>& RectTransform::ChildRects() {
    const auto& children = transform().children();
    // Comparing count and order catches children added, removed or moved. The flag covers what
    // that can't show: the same child gaining or losing its RectTransform.
    bool valid = childLinksValid && childLinks.size() == children.size();
    for (size_t i = 0; valid && i < children.size(); ++i)
        valid = childLinks[i].transform == children[i];
    if (!valid) {
        childLinks.clear();
        for (Engine::Transform* child : children)
            childLinks.push_back({child, child->gameObject()->GetComponent<RectTransform>()});
        childLinksValid = true;
    }
    return childLinks;
}

void RectTransform::InvalidateParentLinks() {
    if (RectTransform* p = parentRect())
        p->childLinksValid = false;
}

// The parent may already have cached nullptr for this object.
void RectTransform::Awake() { InvalidateParentLinks(); }

void RectTransform::OnDestroy() {
    InvalidateParentLinks();
    // UI behaviours on the object keep a pointer back to this rect, so each one attached here is
    // detached and its pointer cleared before the rect goes away.
    for (auto& c : gameObject()->AllComponents())
        if (auto* ui = dynamic_cast<UiBehaviour*>(c.get()); ui != nullptr && ui->rect == this) {
            ui->Detach(*this);
            ui->rect = nullptr;
        }
    graphic = nullptr;
    group = nullptr;
    canvas = nullptr;
    layout = nullptr;
    fitter = nullptr;
    mask = nullptr;
    element = nullptr;
}

}  // namespace Korvel::Platform::Ui
