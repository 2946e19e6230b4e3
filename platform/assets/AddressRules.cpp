/*
 * Tests an address by its text alone, without touching the file system, and returns the first
 * broken rule as a message. Length and characters are checked before the segments are walked, and
 * messages pass the address through Quote so it stays short and on one line.
 */
#include "platform/assets/AddressRules.h"

namespace Korvel::Platform::Assets::AddressRules {

namespace {
constexpr size_t maximumLength = 512;

// A printable, bounded rendering of untrusted text for error messages.
std::string Quote(std::string_view text) {
    std::string out = "'";
    for (char c : text.substr(0, 64)) {
        auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (text.size() > 64)
        out += "...";
    return out + "'";
}
}  // namespace

std::optional<std::string> Check(std::string_view address) {
    if (address.empty())
        return std::string("the address is empty");
    if (address.size() > maximumLength)
        return "address " + Quote(address) + " is longer than 512 bytes";
    for (char c : address) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return "address " + Quote(address) + " holds a control character";
        if (c == '\\' || c == ':')
            return "address " + Quote(address) + " holds a backslash or colon";
    }
    if (address.front() == '/')
        return "address " + Quote(address) + " is absolute";
    size_t start = 0;
    while (true) {
        size_t slash = address.find('/', start);
        // For "a/b" the parts are "a" and then "b", where the missing slash makes substr take the
        // rest. For "a/" start becomes 2, the string's size, giving an empty part that is refused.
        std::string_view part = address.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..")
            return "address " + Quote(address) + " holds an empty, '.' or '..' segment";
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return std::nullopt;
}

}  // namespace Korvel::Platform::Assets::AddressRules
