// The backend's form parsing. The first byte picks the form: even, the rest is a URL-encoded form (a body or a
// query); odd, the rest is a Content-Type line, "\n", and a multipart body. Fields parsed from either are
// encoded again (the URL-encoded form by the game's HTTP client encoder) and must parse to the same fields.
#include <string>
#include <vector>

#include "platform/http/HttpRequest.h"
#include "services/backend/FormFields.h"
#include "tests/fuzz/FormEncoding.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Korvel::Services::Backend;
using Korvel::Fuzz::Check;

bool Same(const FormFields& a, const FormFields& b) {
    if (a.Size() != b.Size())
        return false;
    for (size_t i = 0; i < a.Size(); ++i) {
        if (a.All()[i].name != b.All()[i].name || a.All()[i].value != b.All()[i].value)
            return false;
    }
    return true;
}

void UrlEncoded(std::string_view text) {
    const FormParseResult first = ParseUrlEncoded(text);
    if (!first.Ok())
        return;
    Check(first.fields.Size() <= kMaxFormFields, "form", "more fields than the limit", text);
    std::vector<Korvel::Platform::Http::FormField> fields;
    for (const auto& field : first.fields.All())
        fields.push_back({field.name, field.value});
    const std::string encoded = Korvel::Platform::Http::EncodeUrlEncodedForm(fields);
    const FormParseResult second = ParseUrlEncoded(encoded);
    Check(second.Ok(), "form", "the encoded form is refused: " + second.error, text, encoded);
    Check(Same(first.fields, second.fields), "form", "the encoded form parses to other fields", text, encoded);
}

void Multipart(std::string_view input) {
    const size_t newline = input.find('\n');
    if (newline == std::string_view::npos)
        return;
    const std::string_view contentType = input.substr(0, newline);
    const std::string_view body = input.substr(newline + 1);
    const FormParseResult first = ParseMultipart(contentType, body);
    if (!first.Ok())
        return;
    Check(first.fields.Size() <= kMaxFormFields, "form", "more fields than the limit", body);
    std::string secondType;
    const std::string encoded = Korvel::Fuzz::EncodeMultipart(first.fields.All(), secondType);
    const FormParseResult second = ParseMultipart(secondType, encoded);
    Check(second.Ok(), "form", "the encoded multipart form is refused: " + second.error, body, encoded);
    Check(Same(first.fields, second.fields), "form", "the encoded multipart form parses to other fields", body,
          encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest = Korvel::Fuzz::AsText(data + 1, size - 1);
    if (data[0] % 2 == 0)
        UrlEncoded(rest);
    else
        Multipart(rest);
    return 0;
}
