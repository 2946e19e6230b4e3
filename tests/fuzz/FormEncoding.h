#pragma once

#include <string>
#include <vector>

#include "services/backend/FormFields.h"

namespace Korvel::Fuzz {

// A multipart/form-data body of the fields, as an HTTP client writes one: each name quoted (backslash before
// '"' and '\'), and a boundary that occurs in no name or value. Sets `contentType` to the header naming it.
inline std::string EncodeMultipart(const std::vector<Services::Backend::FormFields::Field>& fields,
                                   std::string& contentType) {
    std::string boundary = "hushling-form";
    for (int n = 0;; ++n) {
        bool clash = false;
        for (const auto& field : fields)
            clash = clash || field.value.find(boundary) != std::string::npos ||
                    field.name.find(boundary) != std::string::npos;
        if (!clash)
            break;
        boundary = "hushling-form-" + std::to_string(n) + "-" + std::string(static_cast<size_t>(n % 7 + 1), 'x');
    }
    contentType = "multipart/form-data; boundary=" + boundary;
    std::string body;
    for (const auto& field : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"";
        for (char c : field.name) {
            if (c == '"' || c == '\\')
                body += '\\';
            body += c;
        }
        body += "\"\r\n\r\n" + field.value + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

}  // namespace Korvel::Fuzz
