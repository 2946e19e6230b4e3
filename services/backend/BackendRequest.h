#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/backend/FormFields.h"

namespace Korvel::Services::Backend {

// One HTTP request as the handlers see it, free of the transport's types.
struct BackendRequest {
    std::string method;    // as sent, e.g. "GET", "POST"
    std::string path;      // the target without its query, e.g. "/api/auth/create-token"
    std::string rawQuery;  // the text after "?", without it
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Filled by the router before a handler runs: the decoded query, and the form fields of a POST.
    FormFields query;
    FormFields form;
    // The verified bearer token of a request to a route that needs one; empty otherwise. A secret: never log it.
    std::string token;

    // The first header of that name, compared without regard to case.
    std::optional<std::string_view> Header(std::string_view name) const;
};

}  // namespace Korvel::Services::Backend
