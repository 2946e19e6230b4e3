/*
 * Builds the text forms of a request: its address with the query, its url-encoded form body and
 * its log line. PercentEncode is the base: EncodeUrlEncodedForm joins its output, and BuildUrl
 * uses that same form for the query arguments. DescribeForLog builds the full address first and
 * then has RedactUrl cut the finished text, so arguments from `url` and from `query` pass the same
 * secret check. The functions keep no state and leave the request unchanged.
 */
#include "platform/http/HttpRequest.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Korvel::Platform::Http {

namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// holding a UTF-8 byte may have.
bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Names whose values must never reach a log line.
bool IsSecretName(std::string_view name) {
    // A mark matches anywhere in the lowercased name, so "X-Api-Key" and "sessionId" count as
    // secret, and so does "monkey", which contains "key". A new mark must be written in lower case
    // or it can never match.
    static constexpr std::array<std::string_view, 10> kMarks = {"password",   "passwd", "pwd",    "token",   "secret",
                                                                "credential", "auth",   "cookie", "session", "key"};
    const std::string lower = Lowercase(name);
    return std::any_of(kMarks.begin(), kMarks.end(),
                       [&](std::string_view mark) { return lower.find(mark) != std::string::npos; });
}

constexpr std::string_view kRedacted = "<redacted>";

// Drops user information ("user:password@") and the fragment, and redacts secret query values.
std::string RedactUrl(std::string_view url) {
    std::string result;
    size_t authorityStart = 0;
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        authorityStart = scheme + 3;
    }
    // When nothing follows the host the search gives npos, which min turns into the end of the
    // text; `rest` below is then empty.
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // The last "@" ends the user information, so a password that itself contains "@" is still cut
    // whole: of "u:p@q@host" only "host" remains behind the mark.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        result.append(url.substr(0, authorityStart)).append(kRedacted).append("@").append(authority.substr(at + 1));
    } else {
        result.append(url.substr(0, authorityEnd));
    }
    std::string_view rest = url.substr(authorityEnd);
    rest = rest.substr(0, rest.find('#'));
    const size_t question = rest.find('?');
    result.append(rest.substr(0, question));
    if (question == std::string_view::npos) {
        return result;
    }
    std::string_view query = rest.substr(question + 1);
    result.push_back('?');
    bool first = true;
    // Runs once more after the last "&", so empty pairs and a trailing "&" are kept as they came.
    // In "token=x&b=1&flag" the first pair loses its value, the second is copied, and "flag" has
    // no "=" and is copied whole.
    while (true) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (!first) {
            result.push_back('&');
        }
        first = false;
        if (eq != std::string_view::npos && IsSecretName(pair.substr(0, eq))) {
            result.append(pair.substr(0, eq + 1)).append(kRedacted);
        } else {
            result.append(pair);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query = query.substr(amp + 1);
    }
    return result;
}

}  // namespace

const char* ToString(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Head:
            return "HEAD";
    }
    return "?";
}

// Works on single bytes: a space becomes "%20", not "+", and a two-byte UTF-8 letter C3 A9 becomes
// "%C3%A9".
std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        // Without the cast a byte above 7F could be negative, and the shift below would then index
        // outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

std::string EncodeUrlEncodedForm(const std::vector<FormField>& fields) {
    std::string body;
    for (const FormField& field : fields) {
        // A non-empty body proves an earlier field, since even an empty name and value add "=".
        // Fields a = "1 2" and b = "" give "a=1%202&b=".
        if (!body.empty()) {
            body.push_back('&');
        }
        body.append(PercentEncode(field.name)).append("=").append(PercentEncode(field.value));
    }
    return body;
}

std::string BuildUrl(const HttpRequest& request) {
    // With no query arguments the address is returned as written, fragment included; the cut below
    // applies only when something is appended.
    if (request.query.empty()) {
        return request.url;
    }
    std::string url = request.url;
    // A fragment would swallow the query; it never reaches the server anyway.
    url = url.substr(0, url.find('#'));
    // Picks the separator: "p" gets "?", "p?a=1" gets "&", while "p?" and "p?a=1&" get nothing
    // because one already stands at the end.
    const size_t question = url.find('?');
    if (question == std::string::npos) {
        url.push_back('?');
    } else if (question + 1 != url.size() && url.back() != '&') {
        url.push_back('&');
    }
    url.append(EncodeUrlEncodedForm(request.query));
    return url;
}

FormEncoding ResolveFormEncoding(const HttpRequest& request) {
    if (request.formEncoding != FormEncoding::Automatic) {
        return request.formEncoding;
    }
    // Counts the raw bytes of values, before percent-encoding, and ignores names: 256 bytes still
    // go url-encoded, 257 in a single value switch the whole form to multipart. An empty form
    // resolves to UrlEncoded.
    const bool hasLongValue = std::any_of(request.form.begin(), request.form.end(), [](const FormField& field) {
        return field.value.size() > kAutomaticMultipartThreshold;
    });
    return hasLongValue ? FormEncoding::Multipart : FormEncoding::UrlEncoded;
}

std::string DescribeForLog(const HttpRequest& request) {
    std::string line = ToString(request.method);
    line.append(" ").append(RedactUrl(BuildUrl(request)));
    if (!request.headers.empty()) {
        line.append(" headers [");
        for (size_t i = 0; i < request.headers.size(); ++i) {
            const HttpHeader& header = request.headers[i];
            line.append(i == 0 ? "" : ", ").append(header.name).append(": ");
            line.append(IsSecretName(header.name) ? kRedacted : std::string_view(header.value));
        }
        line.append("]");
    }
    if (request.method == HttpMethod::Post && !request.form.empty()) {
        // Field values can be long records or personal data: only their names and sizes are written.
        line.append(ResolveFormEncoding(request) == FormEncoding::Multipart ? " multipart [" : " form [");
        for (size_t i = 0; i < request.form.size(); ++i) {
            line.append(i == 0 ? "" : ", ").append(request.form[i].name);
            line.append(" (").append(std::to_string(request.form[i].value.size())).append(" bytes)");
        }
        line.append("]");
    }
    return line;
}

}  // namespace Korvel::Platform::Http
