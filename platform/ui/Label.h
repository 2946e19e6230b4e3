#pragma once

#include <string>

#include "platform/ui/EnumJson.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextMeasure.h"

namespace Korvel::Platform::Ui {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
HUSHLING_UI_ENUM_JSON(TextAnchor, {{TextAnchor::UpperLeft, "UpperLeft"},
                                   {TextAnchor::UpperCenter, "UpperCenter"},
                                   {TextAnchor::UpperRight, "UpperRight"},
                                   {TextAnchor::MiddleLeft, "MiddleLeft"},
                                   {TextAnchor::MiddleCenter, "MiddleCenter"},
                                   {TextAnchor::MiddleRight, "MiddleRight"},
                                   {TextAnchor::LowerLeft, "LowerLeft"},
                                   {TextAnchor::LowerCenter, "LowerCenter"},
                                   {TextAnchor::LowerRight, "LowerRight"}})

// A text label. Text is UTF-8 (invalid sequences show as U+FFFD); sizes are pixels in reference units. Lines come
// from the runtime's TextMeasure at the label's width, the breaks the window draws. A font that cannot load is
// logged once, naming the object, and the default font is used.
class Label : public Graphic {
public:
    static constexpr const char* defaultFont = "DejaVuSans";

    int fontSize = 24;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;

    void Fields(Engine::FieldVisitor& v) override;

    const std::string& text() const { return content; }
    void SetText(std::string_view utf8);
    // Adds one character (a code point) or a string, for text that types itself out.
    void AppendCharacter(char32_t c);
    void Append(std::string_view utf8);

    const std::string& font() const { return fontName; }
    void SetFont(const std::string& name);

    // The lines at the label's current width (as of the last layout).
    TextLayout Lines() const;
    Engine::Vector2 PreferredSize() const override;

protected:
    void Awake() override;

private:
    std::string content;
    std::string fontName = defaultFont;
    std::string usedFont = defaultFont;
    bool fontChecked = false;
    void CheckFont();
};

}  // namespace Korvel::Platform::Ui
