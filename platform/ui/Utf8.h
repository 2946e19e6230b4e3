#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Platform::Ui::Utf8 {

// Code points of `text`; every invalid or truncated sequence, overlong form, surrogate or value above U+10FFFF
// becomes one U+FFFD, so any byte string decodes.
std::u32string Decode(std::string_view text);
std::string Encode(std::u32string_view codePoints);
// `text` with invalid sequences replaced by U+FFFD.
std::string Sanitize(std::string_view text);
// Characters (code points after sanitising), not bytes.
size_t Length(std::string_view text);

}  // namespace Korvel::Platform::Ui::Utf8
