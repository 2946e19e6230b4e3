/*
 * Gives outcomes their fixed names and finds answer headers by name, ignoring case.
 */
#include "platform/http/HttpResponse.h"

#include <algorithm>
#include <cctype>

namespace Korvel::Platform::Http {

const char* ToString(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::Success:
            return "Success";
        case HttpOutcome::HttpError:
            return "HttpError";
        case HttpOutcome::TimeOut:
            return "TimeOut";
        case HttpOutcome::ConnectTimeOut:
            return "ConnectTimeOut";
        case HttpOutcome::ConnectionFailed:
            return "ConnectionFailed";
        case HttpOutcome::Exception:
            return "Exception";
    }
    return "?";
}

// The view points into this response's `headers`, so it must not outlive the response or a change
// to that list. A header present with an empty value gives an empty view, not nullopt.
std::optional<std::string_view> HttpResponse::FindHeader(std::string_view name) const {
    const auto sameName = [&](const HttpHeader& header) {
        // The four-iterator std::equal also compares lengths, so "Content" does not match
        // "Content-Type".
        return std::equal(header.name.begin(), header.name.end(), name.begin(), name.end(),
                          [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
    };
    const auto found = std::find_if(headers.begin(), headers.end(), sameName);
    if (found == headers.end()) {
        return std::nullopt;
    }
    return std::string_view(found->value);
}

}  // namespace Korvel::Platform::Http
