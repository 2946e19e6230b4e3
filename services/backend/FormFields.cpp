/*
 * Parses query strings, URL-encoded bodies and multipart bodies into one ordered list of named
 * values. Both parsers walk the input from front to back, add a field once it is complete and stop
 * at the first error. The URL-encoded path splits first and decodes afterwards; the multipart path
 * finds the boundary in the content type and copies each part's bytes unchanged. Fields read
 * before an error stay in the result, so callers must check it for success before using them.
 */
#include "services/backend/FormFields.h"

#include <algorithm>
#include <cctype>

namespace Korvel::Services::Backend {

namespace {

// Returns -1 for a character that is not a hex digit, which PercentDecode tests as a negative
// value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Removes blanks and tabs only. Line breaks stay, so they are left for the header checks to find.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The four-iterator form of equal also compares lengths, so a name never matches a mere prefix of
// another.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Splits a header value of the form `token; key=value; key="quoted value"` and finds one parameter.
std::optional<std::string> HeaderParameter(std::string_view headerValue, std::string_view key) {
    // The search starts at the first ";", because the text before it is the main value, such as
    // form-data, and not a parameter.
    size_t pos = headerValue.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = headerValue.substr(pos + 1);
        // Find the end of this parameter, honouring quotes.
        size_t end = 0;
        bool quoted = false;
        for (; end < rest.size(); ++end) {
            // A quote toggles the state unless a backslash stands before it, so the ";" in
            // name="a;b" does not end the parameter. The test for end == 0 keeps the look back
            // inside the text.
            if (rest[end] == '"' && (end == 0 || rest[end - 1] != '\\')) {
                quoted = !quoted;
            } else if (rest[end] == ';' && !quoted) {
                break;
            }
        }
        const std::string_view parameter = Trim(rest.substr(0, end));
        const size_t eq = parameter.find('=');
        if (eq != std::string_view::npos && EqualsNoCase(Trim(parameter.substr(0, eq)), key)) {
            std::string_view value = Trim(parameter.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                std::string unquoted;
                // Drops the outer quotes and lets a backslash stand for the character after it, so
                // "a\"b" becomes a"b. The bound on i keeps a backslash right before the closing
                // quote as an ordinary character.
                for (size_t i = 1; i + 1 < value.size(); ++i) {
                    if (value[i] == '\\' && i + 2 < value.size()) {
                        ++i;
                    }
                    unquoted.push_back(value[i]);
                }
                return unquoted;
            }
            return std::string(value);
        }
        // end counts from just after the old ";", so adding pos + 1 turns it back into a position
        // in the full header value, where the next ";" stands.
        pos = end < rest.size() ? pos + 1 + end : std::string_view::npos;
    }
    return std::nullopt;
}

}  // namespace

// Repeated names are all kept. Find returns the first, and the others can be reached only through
// All().
void FormFields::Add(std::string name, std::string value) {
    fields.push_back({std::move(name), std::move(value)});
}

// The pointer refers to an element of the vector, so a later Add may invalidate it.
const std::string* FormFields::Find(std::string_view name) const {
    const auto found =
        std::find_if(fields.begin(), fields.end(), [&](const Field& field) { return field.name == name; });
    return found == fields.end() ? nullptr : &found->value;
}

std::vector<std::string> FormFields::Missing(const std::vector<std::string_view>& required) const {
    std::vector<std::string> missing;
    for (const std::string_view name : required) {
        if (!Has(name)) {
            missing.emplace_back(name);
        }
    }
    return missing;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded.push_back(' ');
        } else if (c == '%') {
            // Two characters must follow the "%". In "%4" the index 0 + 2 reaches the size 2 and
            // the text is refused; in "%20" it stays below 3 and gives 2 * 16 + 0 = 32, a blank.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            decoded.push_back(c);
        }
    }
    return decoded;
}

FormParseResult ParseUrlEncoded(std::string_view text) {
    FormParseResult result;
    size_t start = 0;
    while (start <= text.size()) {
        // Clamping the search result to the text size makes amp == text.size() the mark of the
        // last pair. In "a=1&b=2" the first pair ends at 3 and the second at 7.
        const size_t amp = std::min(text.find('&', start), text.size());
        const std::string_view pair = text.substr(start, amp - start);
        // start moves on before any continue, so a skipped empty pair cannot hold up the loop.
        start = amp + 1;
        if (pair.empty()) {
            if (amp == text.size()) {
                break;
            }
            continue;
        }
        // Only real pairs count towards the limit, since empty ones were skipped above.
        if (result.fields.Size() >= kMaxFormFields) {
            result.error = "too many fields";
            return result;
        }
        const size_t eq = pair.find('=');
        // Decoding follows the splitting, so an encoded "%26" or "%3D" stays part of the text
        // instead of acting as a separator. Only the first "=" splits: "a=b=c" is the name "a"
        // with the value "b=c".
        std::optional<std::string> name = PercentDecode(pair.substr(0, eq));
        std::optional<std::string> value =
            eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
        if (!name || !value) {
            result.error = "malformed percent-encoding";
            return result;
        }
        if (name->empty()) {
            result.error = "a field without a name";
            return result;
        }
        result.fields.Add(std::move(*name), std::move(*value));
        if (amp == text.size()) {
            break;
        }
    }
    return result;
}

FormParseResult ParseMultipart(std::string_view contentType, std::string_view body) {
    FormParseResult result;
    const std::optional<std::string> boundary = HeaderParameter(contentType, "boundary");
    // The parser needs a boundary to search for, and it limits the length to 200 characters.
    if (!boundary || boundary->empty() || boundary->size() > 200) {
        result.error = "multipart form without a usable boundary";
        return result;
    }
    const std::string delimiter = "--" + *boundary;
    // The line break before a delimiter belongs to the delimiter, so it is not counted as part of
    // the content.
    const std::string nextDelimiter = "\r\n" + delimiter;
    size_t pos = body.find(delimiter);
    // Text may precede the first delimiter, but the delimiter must start a line. Testing pos < 2
    // first keeps pos - 2 from wrapping around.
    if (pos == std::string_view::npos || (pos != 0 && (pos < 2 || body.substr(pos - 2, 2) != "\r\n"))) {
        result.error = "multipart form without its first boundary";
        return result;
    }
    pos += delimiter.size();
    while (true) {
        // At the top of each round pos stands just behind a delimiter. Two dashes there end the
        // form, and anything else must be a line break that opens another part.
        if (body.substr(pos, 2) == "--") {
            return result;  // the closing delimiter; an epilogue after it is ignored
        }
        // Transport padding (blanks) may follow a delimiter before its line break.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) {
            ++pos;
        }
        if (body.substr(pos, 2) != "\r\n") {
            result.error = "malformed multipart boundary line";
            return result;
        }
        pos += 2;
        const size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string_view::npos) {
            result.error = "multipart part without the end of its headers";
            return result;
        }
        std::optional<std::string> name;
        bool isFormData = false;
        std::string_view headers = body.substr(pos, headersEnd - pos);
        while (!headers.empty()) {
            const size_t lineEnd = std::min(headers.find("\r\n"), headers.size());
            const std::string_view line = headers.substr(0, lineEnd);
            // The last line has no break after it, so the rest becomes empty and the loop ends;
            // otherwise the two break characters are skipped.
            headers = lineEnd == headers.size() ? std::string_view() : headers.substr(lineEnd + 2);
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                result.error = "malformed multipart part header";
                return result;
            }
            // A header line never carries a bare CR or LF (not even escaped inside a quoted name), so no field name
            // can hold a line break that would split the header it is written back into.
            if (line.find_first_of("\r\n") != std::string_view::npos) {
                result.error = "multipart part header with a bare CR or LF";
                return result;
            }
            // Other headers need a colon too but are then ignored. If this header is repeated, the
            // last one decides the name.
            if (EqualsNoCase(Trim(line.substr(0, colon)), "content-disposition")) {
                const std::string_view value = Trim(line.substr(colon + 1));
                isFormData = EqualsNoCase(Trim(value.substr(0, value.find(';'))), "form-data");
                name = HeaderParameter(value, "name");
            }
        }
        if (!isFormData || !name || name->empty()) {
            result.error = "multipart part without a form-data name";
            return result;
        }
        // The 4 skips the blank line that ends the headers, "\r\n\r\n".
        const size_t contentStart = headersEnd + 4;
        const size_t contentEnd = body.find(nextDelimiter, contentStart);
        if (contentEnd == std::string_view::npos) {
            result.error = "multipart part without its closing boundary";
            return result;
        }
        if (result.fields.Size() >= kMaxFormFields) {
            result.error = "too many fields";
            return result;
        }
        result.fields.Add(std::move(*name), std::string(body.substr(contentStart, contentEnd - contentStart)));
        // Moving past the delimiter restores the position that the next round expects.
        pos = contentEnd + nextDelimiter.size();
    }
}

}  // namespace Korvel::Services::Backend
