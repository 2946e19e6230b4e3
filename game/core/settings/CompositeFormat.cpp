/*
 * Expands numbered placeholders in a text. Format scans from left to right, copying plain
 * characters, collapsing doubled braces and splitting each item into index, alignment and number
 * format; FormatNumber renders the integers. The pieces gather in a local string that is moved to
 * the output only after the whole format has parsed, so a failure leaves the output as it was.
 * Grouped and Magnitude deal in digits without a sign, which their callers put in front.
 */
#include "game/core/settings/CompositeFormat.h"

#include <cstdlib>
#include <vector>

namespace Korvel::Hushling::Localization {

namespace {
constexpr int kMaxPrecision = 99;
constexpr int kMaxAlignment = 100000;

std::string Grouped(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the number of digits left is a multiple of three: in 1234567,
        // before the 2 (six left) and before the 5 (three left). A sign in the input would be
        // counted as a digit.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string Magnitude(int64_t value) {
    // Through unsigned arithmetic, so the most negative value has a magnitude too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return std::to_string(magnitude);
}

bool FormatNumber(int64_t value, std::string_view numberFormat, std::string& out, std::string& error) {
    if (numberFormat.empty()) {
        out = std::to_string(value);
        return true;
    }
    char kind = numberFormat[0];
    // -1 means that no precision was given, which differs from 0: "n" prints 5 as 5.00, "n0" as 5.
    int precision = -1;
    if (numberFormat.size() > 1) {
        precision = 0;
        for (char c : numberFormat.substr(1)) {
            // The bound is tested before each digit is added, so precision stays below 1000 and
            // cannot overflow. "n100" gets through the loop and fails the test after it.
            if (c < '0' || c > '9' || precision > kMaxPrecision) {
                error = "unknown number format \"" + std::string(numberFormat) + "\"";
                return false;
            }
            precision = precision * 10 + (c - '0');
        }
        if (precision > kMaxPrecision) {
            error = "precision above 99 in \"" + std::string(numberFormat) + "\"";
            return false;
        }
    }
    std::string sign = value < 0 ? "-" : "";
    std::string digits = Magnitude(value);
    switch (kind) {
        case 'n':
        case 'N':
            out = sign + Grouped(digits);
            if (int decimals = precision < 0 ? 2 : precision; decimals > 0)
                out += "." + std::string(static_cast<size_t>(decimals), '0');
            return true;
        case 'f':
        case 'F':
            out = sign + digits;
            if (int decimals = precision < 0 ? 2 : precision; decimals > 0)
                out += "." + std::string(static_cast<size_t>(decimals), '0');
            return true;
        case 'd':
        case 'D':
            // The cast keeps the comparison signed; against an unsigned size, a precision of -1
            // would look huge. The sign is not counted as a digit: -42 with "d5" gives -00042.
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            out = sign + digits;
            return true;
        default:
            error = "unknown number format \"" + std::string(numberFormat) + "\"";
            return false;
    }
}

// Counts code points, so alignment pads what the player sees rather than bytes.
size_t CodePoints(std::string_view text) {
    size_t n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are skipped, so a two-byte letter
    // counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
}  // namespace

bool CompositeFormat::Format(std::string_view format, std::span<const FormatArgument> arguments, std::string& out,
                             std::string& error) {
    std::string result;
    result.reserve(format.size());
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                result.push_back('}');
                i += 2;
                continue;
            }
            error = "a \"}\" at " + std::to_string(i) + " closes no item";
            return false;
        }
        if (c != '{') {
            result.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            result.push_back('{');
            i += 2;
            continue;
        }
        // The item ends at the first closing brace, so a number format cannot contain one; "{0}}}"
        // is an item followed by an escaped brace.
        size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos) {
            error = "the item at " + std::to_string(i) + " is not closed";
            return false;
        }
        std::string_view item = format.substr(i + 1, close - i - 1);
        if (item.find('{') != std::string_view::npos) {
            error = "a \"{\" inside the item at " + std::to_string(i);
            return false;
        }
        std::string_view numberFormat;
        // The colon is cut off before the comma is looked for, so a comma inside the number format
        // is not taken for an alignment. "{0,6:n0}" splits into index 0, alignment 6 and format
        // n0, and 1234 comes out as 1,234 with one space before it.
        if (size_t colon = item.find(':'); colon != std::string_view::npos) {
            numberFormat = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int alignment = 0;
        if (size_t comma = item.find(','); comma != std::string_view::npos) {
            std::string_view align = item.substr(comma + 1);
            item = item.substr(0, comma);
            while (!align.empty() && align.front() == ' ')
                align.remove_prefix(1);
            while (!align.empty() && align.back() == ' ')
                align.remove_suffix(1);
            bool negative = !align.empty() && align.front() == '-';
            if (negative)
                align.remove_prefix(1);
            if (align.empty()) {
                error = "an empty alignment in the item at " + std::to_string(i);
                return false;
            }
            for (char a : align) {
                // Tested before each digit is added, so a long run of digits cannot overflow the
                // int.
                if (a < '0' || a > '9' || alignment > kMaxAlignment) {
                    error = "a bad alignment in the item at " + std::to_string(i);
                    return false;
                }
                alignment = alignment * 10 + (a - '0');
            }
            if (negative)
                alignment = -alignment;
        }
        // Only trailing spaces are dropped: "{0 ,5}" is accepted, while "{ 0}" fails in the digit
        // loop below.
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item.empty()) {
            error = "the item at " + std::to_string(i) + " has no index";
            return false;
        }
        size_t index = 0;
        for (char d : item) {
            if (d < '0' || d > '9' || index > 1000000) {
                error = "the item at " + std::to_string(i) + " has no index";
                return false;
            }
            index = index * 10 + static_cast<size_t>(d - '0');
        }
        if (index >= arguments.size()) {
            error = "index " + std::to_string(index) + " is out of range (" + std::to_string(arguments.size()) +
                    " argument" + (arguments.size() == 1 ? "" : "s") + ")";
            return false;
        }
        std::string text;
        if (const auto* s = std::get_if<std::string>(&arguments[index]))
            text = *s;
        else if (!FormatNumber(std::get<int64_t>(arguments[index]), numberFormat, text, error))
            return false;
        // The sign picks the side and the size gives the width: with -5, abc gets two spaces after
        // it, with 5 two before it. Text that already fills the width is not cut.
        size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        size_t shown = CodePoints(text);
        if (shown < width) {
            std::string pad(width - shown, ' ');
            text = alignment < 0 ? text + pad : pad + text;
        }
        result += text;
        i = close + 1;
    }
    out = std::move(result);
    return true;
}

bool CompositeFormat::Format(std::string_view format, std::span<const std::string> arguments, std::string& out,
                             std::string& error) {
    // Every string becomes a text argument, so digits passed this way ignore a number format in
    // the item.
    std::vector<FormatArgument> converted(arguments.begin(), arguments.end());
    return Format(format, converted, out, error);
}

std::string CompositeFormat::GroupedInteger(int64_t value) {
    return (value < 0 ? "-" : "") + Grouped(Magnitude(value));
}

}  // namespace Korvel::Hushling::Localization
