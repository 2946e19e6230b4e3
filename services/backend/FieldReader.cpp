/*
 * Turns the raw text of request fields into checked values. Each typed read fetches the text
 * through Raw, tests it and either returns a value or records a problem through Fail and returns
 * nothing. The list reads cut the text at commas first and refuse the whole list when one entry is
 * bad. Because only the first problem is kept, handlers can read all their fields in a row and
 * check for failure once.
 */
#include "services/backend/FieldReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Korvel::Services::Backend {

namespace {

// Keeps empty pieces so the callers can refuse them: "a,,b" gives "a", "" and "b", and "a," gives
// "a" and "". Only an empty text gives no pieces. The views point into the given text and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    if (text.empty()) {
        return parts;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

}  // namespace

bool IsValidId(std::string_view text) {
    // Codes 33 to 126 pass, which leaves out blanks, control characters and non-ASCII bytes. The
    // comma is barred because it separates ids in a list.
    return !text.empty() && text.size() <= kMaxIdLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 32 && c < 127 && c != ','; });
}

void FieldReader::Fail(std::string problem) {
    // Later problems are dropped, so the reply names the first field that went wrong.
    if (error.empty()) {
        error = std::move(problem);
    }
}

// Only an absent field is missing here. One sent with an empty value is returned, and the caller
// decides whether empty is acceptable.
const std::string* FieldReader::Raw(std::string_view name) {
    const std::string* value = fields.Find(name);
    if (value == nullptr) {
        Fail("Missing field " + std::string(name) + ".");
    }
    return value;
}

std::optional<std::string> FieldReader::Id(std::string_view name) {
    const std::string* value = Raw(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!IsValidId(*value)) {
        Fail("Field " + std::string(name) + " must be an id of 1 to " + std::to_string(kMaxIdLength) +
             " printable characters.");
        return std::nullopt;
    }
    return *value;
}

std::optional<std::string> FieldReader::Text(std::string_view name, size_t maxLength) {
    const std::string* value = Raw(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    // The length counts bytes, so a UTF-8 letter of two bytes counts twice. Bytes of 128 and above
    // pass.
    if (value->size() > maxLength ||
        std::any_of(value->begin(), value->end(), [](unsigned char c) { return c < 32 || c == 127; })) {
        Fail("Field " + std::string(name) + " must be a text of at most " + std::to_string(maxLength) +
             " characters without control characters.");
        return std::nullopt;
    }
    return *value;
}

std::optional<int64_t> FieldReader::Int(std::string_view name, int64_t min, int64_t max) {
    const std::string* value = Raw(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    int64_t number = 0;
    const char* end = value->data() + value->size();
    const auto [ptr, ec] = std::from_chars(value->data(), end, number);
    // The number must use up the whole text: "12a" stops at the "a" and is refused. A leading "+"
    // or blank fails as well, and a value too large for 64 bits is reported through ec.
    if (value->empty() || ec != std::errc() || ptr != end || number < min || number > max) {
        Fail("Field " + std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ".");
        return std::nullopt;
    }
    return number;
}

std::optional<bool> FieldReader::Bool(std::string_view name) {
    const std::string* value = Raw(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string lower(*value);
    // The unsigned parameter matters, because tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "true" || lower == "false") {
        return lower == "true";
    }
    Fail("Field " + std::string(name) + " must be True or False.");
    return std::nullopt;
}

std::optional<std::vector<std::string>> FieldReader::IdList(std::string_view name, size_t maxCount) {
    const std::string* value = Raw(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> ids;
    for (const std::string_view part : Split(*value)) {
        // The count is tested before adding, so with a limit of 2 the third id fails. An empty
        // piece fails as an invalid id.
        if (!IsValidId(part) || ids.size() >= maxCount) {
            Fail("Field " + std::string(name) + " must list at most " + std::to_string(maxCount) +
                 " ids joined with commas.");
            return std::nullopt;
        }
        ids.emplace_back(part);
    }
    return ids;
}

std::optional<std::vector<int>> FieldReader::SocketList(std::string_view name) {
    const std::string* value = Raw(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::vector<int> sockets;
    for (const std::string_view part : Split(*value)) {
        int socket = -1;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), socket);
        // The range is checked here, but repeats such as "2,2" are let through; EquipMultiple
        // refuses those itself.
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() || socket < 0 || socket > 6) {
            Fail("Field " + std::string(name) + " must list socket numbers from 0 to 6 joined with commas.");
            return std::nullopt;
        }
        sockets.push_back(socket);
    }
    return sockets;
}

}  // namespace Korvel::Services::Backend
