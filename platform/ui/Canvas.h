#pragma once

#include "platform/engine/Math.h"
#include "platform/ui/EnumJson.h"
#include "platform/ui/UiBehaviour.h"

namespace Korvel::Platform::Ui {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
// How a canvas scaled with the screen size meets a screen of another aspect than its reference resolution.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
HUSHLING_UI_ENUM_JSON(CanvasScaleMode, {{CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
                                        {CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}})
HUSHLING_UI_ENUM_JSON(ScreenMatchMode, {{ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
                                        {ScreenMatchMode::Expand, "Expand"},
                                        {ScreenMatchMode::Shrink, "Shrink"}})

// A screen-space surface: a root canvas covers the whole screen, and its rect measures the screen in reference
// units. Canvases draw and take pointers in sortingOrder (higher on top); a nested canvas keeps its parent's
// order unless overrideSorting.
class Canvas final : public UiBehaviour {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    // Used with ConstantPixelSize.
    float scaleFactor = 1;
    Engine::Vector2 referenceResolution{1920, 1080};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    // 0 follows the width, 1 the height (MatchWidthOrHeight only).
    float matchWidthOrHeight = 0;

    void Fields(Engine::FieldVisitor& v) override;

    // Screen pixels per reference unit for a screen of that size.
    float ScaleFor(float screenWidth, float screenHeight) const;
    bool isRootCanvas() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Attach(RectTransform& rect) override;
    void Detach(RectTransform& rect) override;
};

// Alpha over a subtree, and whether the subtree is interactable and takes pointers. Groups multiply down the
// tree unless a group ignores its parents.
class CanvasGroup final : public UiBehaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void Fields(Engine::FieldVisitor& v) override;

protected:
    void Attach(RectTransform& rect) override;
    void Detach(RectTransform& rect) override;
};

// Clips pointer hits (and drawing) of its subtree to its own rect: a scroll view's viewport.
class RectMask final : public UiBehaviour {
public:
    void Fields(Engine::FieldVisitor& v) override {}

protected:
    void Attach(RectTransform& rect) override;
    void Detach(RectTransform& rect) override;
};

}  // namespace Korvel::Platform::Ui
