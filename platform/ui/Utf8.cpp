/*
 * Converts between UTF-8 bytes and code points without ever rejecting input: what is malformed
 * turns into U+FFFD. The decoder does the validation, and both sanitising and counting go through
 * it, so they agree on what one character is. The encoder checks its code points again, since a
 * caller may pass some that were never decoded.
 */
#include "platform/ui/Utf8.h"

namespace Korvel::Platform::Ui::Utf8 {

std::u32string Decode(std::string_view text) {
    constexpr char32_t replacement = 0xFFFD;
    std::u32string out;
    // Each code point takes at least one byte, so this is enough room for the whole result.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes; anything below it is an overlong
        // form. C0 80 yields cp 0, which is under 0x80 and so becomes U+FFFD.
        char32_t lowest = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, lowest = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, lowest = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, lowest = 0x10000;
        } else {
            // A stray continuation byte (80..BF) or a byte from F8 up cannot start a sequence, so
            // each one becomes its own U+FFFD.
            out.push_back(replacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // Leaves j on the offending byte so that it is read next as a lead: E2 82 41 gives
            // U+FFFD and then 'A'.
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // A broken sequence consumes its lead byte and the continuation bytes that did arrive, as one character.
        if (!ok || cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            out.push_back(replacement);
        else
            out.push_back(cp);
        i = j;
    }
    return out;
}

std::string Encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Sanitize(std::string_view text) { return Encode(Decode(text)); }

size_t Length(std::string_view text) { return Decode(text).size(); }

}  // namespace Korvel::Platform::Ui::Utf8
