#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/FormFields.h"

namespace Korvel::Services::Backend {

// Longest id (player, room, item, social, match, connection) the backend accepts.
inline constexpr size_t kMaxIdLength = 64;
// Longest free text (room password, host name) the backend accepts.
inline constexpr size_t kMaxTextLength = 64;

// Reads and checks the fields of one request. Each read of an absent or malformed field records the first
// problem (named by field, never quoting the value, since values may be secrets) and returns nothing; the handler
// asks Failed() once after reading them all and refuses the request with Error().
class FieldReader {
public:
    explicit FieldReader(const FormFields& fields) : fields(fields) {}

    // An id: 1 to 64 printable ASCII characters without blanks.
    std::optional<std::string> Id(std::string_view name);
    // Any text of at most `maxLength` bytes without control characters; empty allowed.
    std::optional<std::string> Text(std::string_view name, size_t maxLength = kMaxTextLength);
    // Decimal digits with an optional "-", within [min, max].
    std::optional<int64_t> Int(std::string_view name, int64_t min, int64_t max);
    // "True" or "False" (any letter case).
    std::optional<bool> Bool(std::string_view name);
    // Ids joined with ","; the empty text is the empty list. At most `maxCount` entries.
    std::optional<std::vector<std::string>> IdList(std::string_view name, size_t maxCount);
    // Socket numbers joined with ",", each 0 to 6; the empty text is the empty list.
    std::optional<std::vector<int>> SocketList(std::string_view name);

    bool Failed() const { return !error.empty(); }
    const std::string& Error() const { return error; }
    // Records a problem found by the handler's own checks (the first one wins).
    void Fail(std::string problem);

private:
    const std::string* Raw(std::string_view name);

    const FormFields& fields;
    std::string error;
};

bool IsValidId(std::string_view text);

}  // namespace Korvel::Services::Backend
