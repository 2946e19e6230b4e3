#pragma once

#include <vector>

#include "platform/engine/Math.h"
#include "platform/ui/EnumJson.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiBehaviour.h"

namespace Korvel::Platform::Ui {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};
// In data: [left, right, top, bottom] or {"left", "right", "top", "bottom"}.
void to_json(nlohmann::json& j, const Padding& p);
void from_json(const nlohmann::json& j, Padding& p);

// Sizes a child asks of a layout group; -1 leaves that axis to the child's own size.
class LayoutElement final : public UiBehaviour {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1;
    float preferredHeight = -1;
    void Fields(Engine::FieldVisitor& v) override;

protected:
    void Attach(RectTransform& rect) override;
    void Detach(RectTransform& rect) override;
};

// Places its active children (those without ignoreLayout) inside its rect, in reference units, every layout pass:
// children are anchored to the group's upper-left corner and their anchored position and size are set.
class LayoutGroup : public UiBehaviour {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // Whether the group sets the children's size on each axis (to their preferred size), and whether children
    // grow to share the free space (along the axis) or to fill it (across).
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    void Fields(Engine::FieldVisitor& v) override;

    // The group's size in reference units that fits the given children; what a content size fitter applies.
    virtual Engine::Vector2 PreferredSize(const std::vector<RectTransform*>& children) const = 0;
    // Places `children` inside a group rect of `size` reference units.
    virtual void Arrange(Engine::Vector2 size, const std::vector<RectTransform*>& children) const = 0;

    // A child's size on each axis: what its layout element or content asks (when the group controls that
    // axis), else its own size.
    Engine::Vector2 ChildSize(RectTransform& child) const;
    // Sets a child's rect with its upper-left corner at (x, y) below-right of the group's upper-left corner.
    static void Place(RectTransform& child, float x, float y, Engine::Vector2 size, Engine::Vector2 groupSize);
    // 0, 0.5 or 1 along each axis for the child alignment (x from the left, y from the top).
    Engine::Vector2 AlignmentFactors() const;

protected:
    void Attach(RectTransform& rect) override;
    void Detach(RectTransform& rect) override;
};

// Children in a row (horizontal) or a column (vertical) with spacing between them.
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    void Fields(Engine::FieldVisitor& v) override;
    Engine::Vector2 PreferredSize(const std::vector<RectTransform*>& children) const override;
    void Arrange(Engine::Vector2 size, const std::vector<RectTransform*>& children) const override;

protected:
    explicit LinearLayoutGroup(bool vertical) : vertical(vertical) {}

private:
    bool vertical;
};

class HorizontalLayoutGroup final : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
};

class VerticalLayoutGroup final : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
};

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };
HUSHLING_UI_ENUM_JSON(GridConstraint, {{GridConstraint::Flexible, "Flexible"},
                                       {GridConstraint::FixedColumnCount, "FixedColumnCount"},
                                       {GridConstraint::FixedRowCount, "FixedRowCount"}})

// Children in cells of one size, row by row from the upper left.
class GridLayoutGroup final : public LayoutGroup {
public:
    Engine::Vector2 cellSize{100, 100};
    Engine::Vector2 spacing{0, 0};
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void Fields(Engine::FieldVisitor& v) override;
    Engine::Vector2 PreferredSize(const std::vector<RectTransform*>& children) const override;
    void Arrange(Engine::Vector2 size, const std::vector<RectTransform*>& children) const override;
    // Columns for that many children in a group `width` wide.
    int Columns(size_t count, float width) const;
};

enum class FitMode { Unconstrained, PreferredSize };
HUSHLING_UI_ENUM_JSON(FitMode, {{FitMode::Unconstrained, "Unconstrained"}, {FitMode::PreferredSize, "PreferredSize"}})

// Sizes its rect to its layout group's preferred size (or, without one, its graphic's), per axis.
class ContentSizeFitter final : public UiBehaviour {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void Fields(Engine::FieldVisitor& v) override;

protected:
    void Attach(RectTransform& rect) override;
    void Detach(RectTransform& rect) override;
};

}  // namespace Korvel::Platform::Ui
