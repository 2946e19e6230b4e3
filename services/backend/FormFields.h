#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Services::Backend {

// Form fields or query arguments of one request, in the order sent. Names are case-sensitive.
class FormFields {
public:
    struct Field {
        std::string name;
        std::string value;
    };

    void Add(std::string name, std::string value);
    // The first field of that name; null when absent.
    const std::string* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // The names of `required` that are absent, in the order given.
    std::vector<std::string> Missing(const std::vector<std::string_view>& required) const;

    const std::vector<Field>& All() const { return fields; }
    size_t Size() const { return fields.size(); }

private:
    std::vector<Field> fields;
};

// The outcome of parsing: the fields, or (when `error` is not empty) why the input was refused.
struct FormParseResult {
    FormFields fields;
    std::string error;

    bool Ok() const { return error.empty(); }
};

// More fields than this in one form or query are refused.
inline constexpr size_t kMaxFormFields = 1000;

// Parses "a=1&b=two%20words" (a query string without "?", or an application/x-www-form-urlencoded body): "+" is a
// blank, "%XX" a byte; a bad "%" sequence is refused. A pair without "=" is a name with an empty value; empty
// pairs ("a=1&&b=2") are skipped.
FormParseResult ParseUrlEncoded(std::string_view text);

// Parses a multipart/form-data body. `contentType` is the request's Content-Type header, which names the boundary.
// Every part needs a Content-Disposition of form-data with a name; a file part's content is its value.
FormParseResult ParseMultipart(std::string_view contentType, std::string_view body);

// Percent-decoding of one name or value ("+" as blank); nothing when a "%" is not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace Korvel::Services::Backend
