#pragma once

#include <map>
#include <string>

#include "platform/engine/Math.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiTypes.h"

namespace Korvel::Platform::Ui {

// Something drawn on a rect: its colour, whether it takes pointers, a material with float properties by name,
// and two multipliers kept apart from the colour so that code setting the colour's alpha and a fade compose:
// the tint a selectable's look sets, and the alpha that CrossFadeAlpha tweens.
class Graphic : public UiBehaviour {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    std::string material;
    std::map<std::string, float> materialFloats;

    void Fields(Engine::FieldVisitor& v) override;

    // Tweens the separate alpha multiplier to `target` over `duration` seconds of scaled time (real time with
    // ignoreTimeScale); a duration of 0 or less sets it at once. A new fade replaces one under way.
    void CrossFadeAlpha(float target, float duration, bool ignoreTimeScale = false);
    float alphaMultiplier() const { return fadeAlpha; }
    bool IsFading() const { return fading; }

    void SetTint(const Color& value) { tint = value; }
    const Color& Tint() const { return tint; }

    // The colour drawn: colour times tint, alpha times the fade and the canvas groups above (as of the last
    // layout).
    Color EffectiveColor() const;
    float GroupAlpha() const { return groupAlpha; }

    void SetFloat(const std::string& property, float value) { materialFloats[property] = value; }
    // 0 for a property never set.
    float GetFloat(const std::string& property) const;

    // The size the content wants in reference units (text, sprite), or -1 on an axis without a preference.
    virtual Engine::Vector2 PreferredSize() const { return {-1, -1}; }

protected:
    void Update() override;
    void OnDestroy() override;
    void Attach(RectTransform& rect) override;
    void Detach(RectTransform& rect) override;

private:
    friend class UiSystem;
    Color tint = Color::White();
    float fadeAlpha = 1;
    float fadeFrom = 1;
    float fadeTo = 1;
    float fadeDuration = 0;
    float fadeElapsed = 0;
    bool fadeRealtime = false;
    bool fading = false;
    float groupAlpha = 1;
    bool listed = false;
};

}  // namespace Korvel::Platform::Ui
