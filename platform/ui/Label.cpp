/*
 * Holds a label's text and font and has the runtime's TextMeasure lay it out. Outside text is
 * sanitised on its way into content, and the requested font name is resolved to usedFont, the name
 * both measuring methods pass on.
 */
#include "platform/ui/Label.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Utf8.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::Label, "Korvel.Platform.UI.Label")

namespace Korvel::Platform::Ui {

void Label::Fields(Engine::FieldVisitor& v) {
    Graphic::Fields(v);
    v("text", content);
    v("font", fontName);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("wrap", wrap);
}

void Label::Awake() {
    Graphic::Awake();
    // Fields hands content itself to the visitor, bypassing SetText, so loaded text is sanitised
    // here.
    content = Utf8::Sanitize(content);
    CheckFont();
}

void Label::SetText(std::string_view utf8) { content = Utf8::Sanitize(utf8); }

void Label::AppendCharacter(char32_t c) { content += Utf8::Encode(std::u32string_view(&c, 1)); }

void Label::Append(std::string_view utf8) { content += Utf8::Sanitize(utf8); }

void Label::SetFont(const std::string& name) {
    fontName = name;
    fontChecked = false;
    CheckFont();
}

void Label::CheckFont() {
    // Without a runtime the flag stays false, so a later call can still resolve the font.
    if (fontChecked || GetRuntime() == nullptr)
        return;
    fontChecked = true;
    std::string error;
    if (TextMeasure::Of(*GetRuntime()).LoadFont(fontName, &error)) {
        usedFont = fontName;
        return;
    }
    Engine::Log::Error("Label on '" + transform().GetPath() + "', field 'font': " + error + "; using " + defaultFont);
    usedFont = defaultFont;
}

TextLayout Label::Lines() const {
    RectTransform* rt = rectTransform();
    float width = rt != nullptr ? rt->rect().width : 0;
    return TextMeasure::Of(*GetRuntime()).Layout(content, usedFont, fontSize, wrap, width);
}

Engine::Vector2 Label::PreferredSize() const {
    // Measured unwrapped, so the result doesn't depend on the current rect width, which a layout
    // group or size fitter may be about to set from it.
    TextLayout layout = TextMeasure::Of(*GetRuntime()).Layout(content, usedFont, fontSize, false, 0);
    return {layout.width, layout.height()};
}

}  // namespace Korvel::Platform::Ui
