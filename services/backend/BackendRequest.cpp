/*
 * Looks headers up by a linear scan, comparing names byte by byte.
 */
#include "services/backend/BackendRequest.h"

#include <algorithm>
#include <cctype>

namespace Korvel::Services::Backend {

std::optional<std::string_view> BackendRequest::Header(std::string_view name) const {
    for (const auto& [headerName, value] : headers) {
        // The lengths must match too, so "Hos" does not find "Host".
        if (std::equal(headerName.begin(), headerName.end(), name.begin(), name.end(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); })) {
            // Points into this request's own storage.
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

}  // namespace Korvel::Services::Backend
