/*
 * Holds the drawing state shared by UI graphics and runs their alpha fade. CrossFadeAlpha records
 * a fade, Update advances it, and EffectiveColor multiplies the result with colour, tint and group
 * alpha without altering any of them. Attach and Detach maintain the rect's link back to its
 * graphic.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Time.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace Korvel::Platform::Ui {

void Graphic::Fields(Engine::FieldVisitor& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
    v("material", material);
    v("materialFloats", materialFloats);
}

void Graphic::CrossFadeAlpha(float target, float duration, bool ignoreTimeScale) {
    if (duration <= 0) {
        fadeAlpha = target;
        fading = false;
        return;
    }
    // Starts from the alpha reached so far, so replacing a running fade causes no jump.
    fadeFrom = fadeAlpha;
    fadeTo = target;
    fadeDuration = duration;
    fadeElapsed = 0;
    fadeRealtime = ignoreTimeScale;
    fading = true;
}

void Graphic::Update() {
    if (!fading)
        return;
    fadeElapsed += fadeRealtime ? Engine::Time::UnscaledDeltaTime() : Engine::Time::DeltaTime();
    // The capped share makes a long frame stop at the target. Fading 1 to 0 over 2 seconds gives t
    // = 0.25 and alpha 0.75 after half a second.
    float t = std::min(1.0f, fadeElapsed / fadeDuration);
    fadeAlpha = fadeFrom + (fadeTo - fadeFrom) * t;
    if (t >= 1)
        fading = false;
}

Color Graphic::EffectiveColor() const {
    Color c = color * tint;
    c.a *= fadeAlpha * groupAlpha;
    return c;
}

float Graphic::GetFloat(const std::string& property) const {
    auto it = materialFloats.find(property);
    return it != materialFloats.end() ? it->second : 0.0f;
}

void Graphic::Attach(RectTransform& r) { r.graphic = this; }
void Graphic::OnDestroy() {
    // Only a graphic some layout listed can be in a draw list, and then the runtime's UI exists already.
    if (listed && GetRuntime() != nullptr)
        UiSystem::Of(*GetRuntime()).Forget(this);
    UiBehaviour::OnDestroy();
}

void Graphic::Detach(RectTransform& r) {
    // Another graphic may have attached to the rect since; its link must stay.
    if (r.graphic == this)
        r.graphic = nullptr;
}

}  // namespace Korvel::Platform::Ui
