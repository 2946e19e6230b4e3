/*
 * Computes where a group's children go and how large the group wants to be, for rows, columns and
 * grids. Components register themselves in slots on their RectTransform, through which a group
 * reads a child's element and graphic. PreferredSize and Arrange both take the child list from the
 * caller and keep no state between calls, so they must agree on sizes: the linear groups share
 * ChildSize for this, the grid its cell size. Arrange then writes each rect through Place.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::LayoutElement, "Korvel.Platform.UI.LayoutElement")
HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::HorizontalLayoutGroup, "Korvel.Platform.UI.HorizontalLayoutGroup")
HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::VerticalLayoutGroup, "Korvel.Platform.UI.VerticalLayoutGroup")
HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::GridLayoutGroup, "Korvel.Platform.UI.GridLayoutGroup")
HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::ContentSizeFitter, "Korvel.Platform.UI.ContentSizeFitter")

namespace Korvel::Platform::Ui {

using Engine::Vector2;

void to_json(nlohmann::json& j, const Padding& p) { j = nlohmann::json::array({p.left, p.right, p.top, p.bottom}); }

void from_json(const nlohmann::json& j, Padding& p) {
    // Only an array of exactly four is accepted; one of another length falls through to the throw
    // below. In an object, missing sides become 0.
    if (j.is_array() && j.size() == 4) {
        p = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
        return;
    }
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, "padding is [left, right, top, bottom] or an object", &j);
    p = {j.value("left", 0.0f), j.value("right", 0.0f), j.value("top", 0.0f), j.value("bottom", 0.0f)};
}

void LayoutElement::Fields(Engine::FieldVisitor& v) {
    v("ignoreLayout", ignoreLayout);
    v("preferredWidth", preferredWidth);
    v("preferredHeight", preferredHeight);
}

void LayoutElement::Attach(RectTransform& r) { r.element = this; }
void LayoutElement::Detach(RectTransform& r) {
    // Clears the slot only while it still points here, so detaching one element can't drop another
    // that has since taken the slot.
    if (r.element == this)
        r.element = nullptr;
}

void LayoutGroup::Fields(Engine::FieldVisitor& v) {
    v("padding", padding);
    v("childAlignment", childAlignment);
    v("childControlWidth", childControlWidth);
    v("childControlHeight", childControlHeight);
    v("childForceExpandWidth", childForceExpandWidth);
    v("childForceExpandHeight", childForceExpandHeight);
}

void LayoutGroup::Attach(RectTransform& r) { r.layout = this; }
void LayoutGroup::Detach(RectTransform& r) {
    if (r.layout == this)
        r.layout = nullptr;
}

// Each axis is settled separately: an enabled layout element comes first, then the graphic's
// preferred size, then sizeDelta. With both axes controlled, an element asking 120 by -1 over a
// graphic preferring 80 by 30 gives 120 by 30.
Vector2 LayoutGroup::ChildSize(RectTransform& child) const {
    Vector2 size = child.sizeDelta;
    if (!childControlWidth && !childControlHeight)
        return size;
    Vector2 wanted{-1, -1};
    if (auto* e = child.element; e != nullptr && e->enabled())
        wanted = {e->preferredWidth, e->preferredHeight};
    // The graphic is measured only if the element left an axis open, which spares a text layout
    // when both are given.
    if ((wanted.x < 0 || wanted.y < 0) && child.graphic != nullptr) {
        Vector2 content = child.graphic->PreferredSize();
        wanted.x = wanted.x < 0 ? content.x : wanted.x;
        wanted.y = wanted.y < 0 ? content.y : wanted.y;
    }
    if (childControlWidth && wanted.x >= 0)
        size.x = wanted.x;
    if (childControlHeight && wanted.y >= 0)
        size.y = wanted.y;
    return size;
}

// Converts a top-down offset into an anchored position, where y grows upwards and the pivot is the
// point placed. For x 10, y 20, size 100 by 40 and a centred pivot the result is (60, -40). Both
// anchors sit on one point, so sizeDelta is the full size; the child's former anchors are
// overwritten.
void LayoutGroup::Place(RectTransform& child, float x, float y, Vector2 size, Vector2 groupSize) {
    child.anchorMin = {0, 1};
    child.anchorMax = {0, 1};
    child.sizeDelta = size;
    child.anchoredPosition = {x + child.pivot.x * size.x, -y - (1 - child.pivot.y) * size.y};
}

// Relies on TextAnchor being declared row by row in threes: MiddleRight is 5, so 5 % 3 = 2 gives 1
// across and 5 / 3 = 1 gives 0.5 down. Reordering the enum would break this.
Vector2 LayoutGroup::AlignmentFactors() const {
    int a = static_cast<int>(childAlignment);
    return {static_cast<float>(a % 3) * 0.5f, static_cast<float>(a / 3) * 0.5f};
}

void LinearLayoutGroup::Fields(Engine::FieldVisitor& v) {
    LayoutGroup::Fields(v);
    v("spacing", spacing);
}

Vector2 LinearLayoutGroup::PreferredSize(const std::vector<RectTransform*>& children) const {
    float along = 0, across = 0;
    for (RectTransform* c : children) {
        Vector2 s = ChildSize(*c);
        along += vertical ? s.y : s.x;
        across = std::max(across, vertical ? s.x : s.y);
    }
    // There is one gap fewer than children. The check keeps the unsigned size() - 1 from wrapping
    // on an empty list.
    if (!children.empty())
        along += spacing * static_cast<float>(children.size() - 1);
    if (vertical)
        return {across + padding.left + padding.right, along + padding.top + padding.bottom};
    return {along + padding.left + padding.right, across + padding.top + padding.bottom};
}

void LinearLayoutGroup::Arrange(Vector2 size, const std::vector<RectTransform*>& children) const {
    if (children.empty())
        return;
    Vector2 inner{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    Vector2 align = AlignmentFactors();
    Vector2 wanted = PreferredSize(children);
    // The wanted size already includes padding, so it is compared with the full size, not with
    // inner. Three children 50 wide with spacing 10 and no padding want 170; in a group 300 wide,
    // 130 is free.
    float freeAlong = vertical ? size.y - wanted.y : size.x - wanted.x;
    bool expandAlong = vertical ? childForceExpandHeight : childForceExpandWidth;
    bool expandAcross = vertical ? childForceExpandWidth : childForceExpandHeight;
    // Expanding shares that free space equally, about 43.3 each, and leaves nothing to align.
    // Otherwise the whole run shifts by the alignment factor, 65 when centred. When children
    // overflow, both values are 0 and the run starts at the padding edge.
    float extraEach = expandAlong && freeAlong > 0 ? freeAlong / static_cast<float>(children.size()) : 0;
    float start = expandAlong || freeAlong <= 0 ? 0 : freeAlong * (vertical ? align.y : align.x);
    float cursor = (vertical ? padding.top : padding.left) + start;
    for (RectTransform* c : children) {
        Vector2 s = ChildSize(*c);
        if (vertical) {
            s.y += extraEach;
            if (expandAcross)
                s.x = inner.x;
            // An expanded child fills inner, so its offset is 0. A child wider than inner makes
            // the difference negative and, when centred, sticks out equally on both sides.
            float x = padding.left + (inner.x - s.x) * align.x;
            Place(*c, x, cursor, s, size);
            cursor += s.y + spacing;
        } else {
            s.x += extraEach;
            if (expandAcross)
                s.y = inner.y;
            float y = padding.top + (inner.y - s.y) * align.y;
            Place(*c, cursor, y, s, size);
            cursor += s.x + spacing;
        }
    }
}

void GridLayoutGroup::Fields(Engine::FieldVisitor& v) {
    LayoutGroup::Fields(v);
    v("cellSize", cellSize);
    v("spacing", spacing);
    v("constraint", constraint);
    v("constraintCount", constraintCount);
}

int GridLayoutGroup::Columns(size_t count, float width) const {
    int n = static_cast<int>(std::max<size_t>(count, 1));
    switch (constraint) {
    case GridConstraint::FixedColumnCount:
        return std::max(1, constraintCount);
    case GridConstraint::FixedRowCount: {
        int rows = std::max(1, constraintCount);
        // Rounds up so the children fit in the given rows: 7 children in 3 rows need 3 columns.
        // Cells still fill row by row, so fewer rows may be used: 4 children get 2 columns and
        // thus 2 rows.
        return std::max(1, (n + rows - 1) / rows);
    }
    case GridConstraint::Flexible:
        break;
    }
    float inner = width - padding.left - padding.right;
    // A row of k cells has k - 1 gaps, so one spacing is added to the width before dividing by
    // cell plus gap. With inner 320, cells of 100 and spacing 10, 330 / 110 gives 3. The clamp
    // keeps at least one column even in a group too narrow for a cell.
    int fit = static_cast<int>(std::floor((inner + spacing.x) / (cellSize.x + spacing.x)));
    return std::clamp(fit, 1, n);
}

Vector2 GridLayoutGroup::PreferredSize(const std::vector<RectTransform*>& children) const {
    size_t n = children.size();
    // A flexible grid has no width to wrap at here, so it asks for a single row. The fixed modes
    // ignore the width, hence the 0.
    int cols = constraint == GridConstraint::Flexible ? static_cast<int>(std::max<size_t>(n, 1)) : Columns(n, 0);
    int rows = n == 0 ? 0 : static_cast<int>((n + cols - 1) / cols);
    float w = cols * cellSize.x + std::max(0, cols - 1) * spacing.x + padding.left + padding.right;
    float h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y + padding.top + padding.bottom;
    return {w, h};
}

void GridLayoutGroup::Arrange(Vector2 size, const std::vector<RectTransform*>& children) const {
    if (children.empty())
        return;
    int cols = Columns(children.size(), size.x);
    int rows = static_cast<int>((children.size() + cols - 1) / cols);
    // Only occupied columns count towards alignment: 2 children in a grid fixed at 4 columns are
    // centred as a block of 2, although PreferredSize still reserves 4.
    int usedCols = std::min<int>(cols, static_cast<int>(children.size()));
    float usedW = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
    float usedH = rows * cellSize.y + (rows - 1) * spacing.y;
    Vector2 align = AlignmentFactors();
    // The block is aligned as a whole, so a partly filled last row starts at the block's left
    // edge.
    float x0 = padding.left + (size.x - padding.left - padding.right - usedW) * align.x;
    float y0 = padding.top + (size.y - padding.top - padding.bottom - usedH) * align.y;
    for (size_t i = 0; i < children.size(); ++i) {
        int col = static_cast<int>(i) % cols;
        int row = static_cast<int>(i) / cols;
        // Every child gets cellSize; ChildSize and the control and expand flags play no part in a
        // grid.
        Place(*children[i], x0 + col * (cellSize.x + spacing.x), y0 + row * (cellSize.y + spacing.y), cellSize, size);
    }
}

void ContentSizeFitter::Fields(Engine::FieldVisitor& v) {
    v("horizontalFit", horizontalFit);
    v("verticalFit", verticalFit);
}
// The fitter only publishes itself on the rect; the layout pass reads its modes there and does the
// resizing.
void ContentSizeFitter::Attach(RectTransform& r) { r.fitter = this; }
void ContentSizeFitter::Detach(RectTransform& r) {
    if (r.fitter == this)
        r.fitter = nullptr;
}

}  // namespace Korvel::Platform::Ui
