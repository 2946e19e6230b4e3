/*
 * Edits one line of UTF-8 text with a caret counted in code points. Setters, typed text and
 * deleting keys decode the value, change it and end in Store, which applies the limit, encodes,
 * refreshes the labels and reports a change. The content type filters typed characters only, in
 * Accepts; text set from code is limited in length but not filtered. Selection places the caret,
 * and deselection or submit reports the end of an edit.
 */
#include "platform/ui/InputField.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/ui/Utf8.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::InputField, "Korvel.Platform.UI.InputField")

namespace Korvel::Platform::Ui {

void InputField::Fields(Engine::FieldVisitor& v) {
    Selectable::Fields(v);
    v("text", value);
    v("characterLimit", characterLimit);
    v("contentType", contentType);
    v("readOnly", readOnly);
    v("textComponent", textComponent);
    v("placeholder", placeholder);
}

void InputField::Start() {
    Selectable::Start();
    // Passes the loaded text through the length limit and into the label without raising an event.
    SetTextWithoutNotify(value);
}

void InputField::SetText(std::string_view utf8) { Store(Utf8::Decode(utf8), true); }
void InputField::SetTextWithoutNotify(std::string_view utf8) { Store(Utf8::Decode(utf8), false); }

void InputField::Store(std::u32string chars, bool notify) {
    // The limit counts code points, not bytes: with a limit of 3, "héllo" becomes "hél", which
    // takes 4 bytes.
    if (characterLimit > 0 && chars.size() > static_cast<size_t>(characterLimit))
        chars.resize(static_cast<size_t>(characterLimit));
    std::string next = Utf8::Encode(chars);
    // Shortened text may leave the caret past its end, so it is pulled back before listeners run.
    caret = std::clamp(caret, 0, static_cast<int>(chars.size()));
    bool changed = next != value;
    value = std::move(next);
    Refresh();
    if (changed && notify)
        onValueChanged.Invoke(value);
}

void InputField::SetCaretPosition(int position) {
    caret = std::clamp(position, 0, static_cast<int>(Utf8::Length(value)));
}

void InputField::Refresh() {
    if (Label* label = textComponent.Get()) {
        if (contentType == ContentType::Password || contentType == ContentType::Pin)
            label->SetText(std::string(Utf8::Length(value), '*'));
        else
            label->SetText(value);
    }
    if (Graphic* p = placeholder.Get())
        p->SetEnabled(value.empty());
}

// Judges one character against the text as it stands and the index where it would go. In a decimal
// field holding "1.5" a second point is refused, and a minus passes only at index 0 when there is
// none yet.
bool InputField::Accepts(char32_t c, const std::u32string& current, size_t at) const {
    if (c < 0x20 || c == 0x7F)
        return false;  // control characters never enter a one-line field
    auto digit = [](char32_t ch) { return ch >= '0' && ch <= '9'; };
    auto latin = [](char32_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password:
        return true;
    case ContentType::Pin:
        return digit(c);
    case ContentType::IntegerNumber:
        return digit(c) || (c == '-' && at == 0 && current.find('-') == std::u32string::npos);
    case ContentType::DecimalNumber:
        return digit(c) || (c == '-' && at == 0 && current.find('-') == std::u32string::npos) ||
               (c == '.' && current.find('.') == std::u32string::npos);
    case ContentType::Alphanumeric:
        return digit(c) || latin(c);
    case ContentType::Name:
        // Everything beyond ASCII is accepted, so names are not restricted to Latin letters.
        return c >= 0x80 || latin(c) || c == ' ' || c == '\'' || c == '-';
    case ContentType::EmailAddress:
        return c < 0x80 && c != ' ' && (digit(c) || latin(c) || std::u32string(U"!#$%&'*+-/=?^_`{|}~.@").find(c) != std::u32string::npos);
    }
    return false;
}

void InputField::OnTextInput(std::string_view utf8) {
    if (readOnly || !IsInteractable())
        return;
    std::u32string chars = Utf8::Decode(value);
    size_t at = std::clamp<size_t>(static_cast<size_t>(caret), 0, chars.size());
    // Refused characters are skipped one by one, while a full field ends the loop. Typing "1a2-"
    // into an empty integer field gives "12": the letter is refused, and the minus would land at
    // index 2.
    for (char32_t c : Utf8::Decode(utf8)) {
        if (characterLimit > 0 && chars.size() >= static_cast<size_t>(characterLimit))
            break;
        if (!Accepts(c, chars, at))
            continue;
        chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(at), c);
        ++at;
    }
    // Set before Store so that a change listener sees the caret behind the inserted text; the
    // whole input raises at most one event.
    caret = static_cast<int>(at);
    Store(std::move(chars), true);
}

void InputField::OnKey(UiKey key) {
    // Working on code points lets Backspace and Delete remove a whole multi-byte character, with
    // the caret usable directly as an index.
    std::u32string chars = Utf8::Decode(value);
    int length = static_cast<int>(chars.size());
    switch (key) {
    case UiKey::Left:
        caret = std::max(0, caret - 1);
        return;
    case UiKey::Right:
        caret = std::min(length, caret + 1);
        return;
    case UiKey::Home:
        caret = 0;
        return;
    case UiKey::End:
        caret = length;
        return;
    case UiKey::Backspace:
        if (readOnly || !IsInteractable() || caret == 0)
            return;
        chars.erase(static_cast<size_t>(caret - 1), 1);
        // Moved before Store, whose listeners may read the caret.
        --caret;
        Store(std::move(chars), true);
        return;
    case UiKey::Delete:
        if (readOnly || !IsInteractable() || caret >= length)
            return;
        chars.erase(static_cast<size_t>(caret), 1);
        Store(std::move(chars), true);
        return;
    case UiKey::Submit: {
        // Copied so that both events carry the submitted text even if an onSubmit listener changes
        // the field.
        std::string snapshot = value;
        onSubmit.Invoke(snapshot);
        onEndEdit.Invoke(snapshot);
        return;
    }
    case UiKey::Cancel:
        return;
    }
}

void InputField::OnSelect() {
    focused = true;
    caret = static_cast<int>(Utf8::Length(value));
}

void InputField::OnDeselect() {
    // Limits the event to one per selection; the flag is cleared before the call, so a nested
    // deselect returns here.
    if (!focused)
        return;
    focused = false;
    std::string snapshot = value;
    onEndEdit.Invoke(snapshot);
}

}  // namespace Korvel::Platform::Ui
