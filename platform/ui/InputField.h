#pragma once

#include <string>

#include "platform/engine/Ref.h"
#include "platform/ui/EnumJson.h"
#include "platform/ui/Label.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace Korvel::Platform::Ui {

enum class ContentType { Standard, Alphanumeric, IntegerNumber, DecimalNumber, Name, EmailAddress, Password, Pin };
HUSHLING_UI_ENUM_JSON(ContentType, {{ContentType::Standard, "Standard"},
                                    {ContentType::Alphanumeric, "Alphanumeric"},
                                    {ContentType::IntegerNumber, "IntegerNumber"},
                                    {ContentType::DecimalNumber, "DecimalNumber"},
                                    {ContentType::Name, "Name"},
                                    {ContentType::EmailAddress, "EmailAddress"},
                                    {ContentType::Password, "Password"},
                                    {ContentType::Pin, "Pin"}})

// A one-line text field. Typed text is UTF-8 with invalid sequences replaced by U+FFFD, filtered by the content
// type, and cut at characterLimit characters (code points, not bytes; 0 is no limit). The caret counts
// characters too. It takes keys while selected (a click selects it); Submit raises onSubmit and onEndEdit,
// losing the selection raises onEndEdit. The text label shows the text (stars for passwords and pins), the
// placeholder shows while the text is empty.
class InputField : public Selectable, public IPointerClickHandler, public ISelectHandler, public ITextInputHandler {
public:
    int characterLimit = 0;
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;
    Engine::Ref<Label> textComponent;
    Engine::Ref<Graphic> placeholder;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    UiEvent<const std::string&> onSubmit;

    void Fields(Engine::FieldVisitor& v) override;

    const std::string& text() const { return value; }
    // Sanitised and cut to the limit (not filtered: code may set what a user could not type); raises
    // onValueChanged when it changes.
    void SetText(std::string_view utf8);
    void SetTextWithoutNotify(std::string_view utf8);
    // In characters, 0..length.
    int caretPosition() const { return caret; }
    void SetCaretPosition(int position);
    bool isFocused() const { return focused; }

    void OnPointerClick(PointerEventData& e) override {}
    void OnSelect() override;
    void OnDeselect() override;
    void OnTextInput(std::string_view utf8) override;
    void OnKey(UiKey key) override;

protected:
    void Start() override;

private:
    bool Accepts(char32_t c, const std::u32string& current, size_t at) const;
    void Store(std::u32string chars, bool notify);
    void Refresh();
    std::string value;
    int caret = 0;
    bool focused = false;
};

}  // namespace Korvel::Platform::Ui
