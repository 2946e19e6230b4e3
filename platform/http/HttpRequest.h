#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Korvel::Platform::Http {

enum class HttpMethod { Get, Post, Head };

const char* ToString(HttpMethod method);

// How a POST sends its form fields.
enum class FormEncoding {
    // application/x-www-form-urlencoded, unless one value is longer than kAutomaticMultipartThreshold characters,
    // in which case multipart/form-data.
    Automatic,
    UrlEncoded,  // application/x-www-form-urlencoded
    Multipart,   // multipart/form-data
};

// Values longer than this many bytes make an Automatic form go out as multipart.
inline constexpr size_t kAutomaticMultipartThreshold = 256;

struct HttpHeader {
    std::string name;
    std::string value;
};

// One form field or query argument: a name and a text value, both sent as written (encoding is the client's job).
struct FormField {
    std::string name;
    std::string value;
};

// Everything one request sends. Plain data, copied into the client by Send.
struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    // Absolute http or https address. It may already carry a query; `query` is appended after it.
    std::string url;
    // Query arguments, appended in order as name=value with both parts percent-encoded.
    std::vector<FormField> query;
    // Request headers, sent in order. Names and values must not contain CR or LF (such a request fails with
    // HttpOutcome::Exception and sends nothing).
    std::vector<HttpHeader> headers;
    // Form fields of a POST, sent in order; ignored for GET and HEAD.
    std::vector<FormField> form;
    FormEncoding formEncoding = FormEncoding::Automatic;
    // Whole-request time-out in seconds (connect, send and the whole answer); 0 or less: none.
    double timeoutSeconds = 60.0;
    // Time-out of the connection phase alone, in seconds; 0 or less: the transport's default (300 s).
    double connectTimeoutSeconds = 20.0;
    // How many times a request that failed without an answer (time-out, connect time-out, connection failure,
    // exception) is sent again before its failure is reported. An HTTP status, even 500, is an answer and is
    // never retried. The time-outs apply to each attempt.
    int maxRetries = 0;
    // An answer body larger than this many bytes fails the request with HttpOutcome::Exception.
    size_t maxResponseBytes = 64u * 1024u * 1024u;
};

// Builds the request's address: `url` followed by the percent-encoded query arguments.
std::string BuildUrl(const HttpRequest& request);

// Percent-encodes everything but the unreserved characters (letters, digits, "-", ".", "_", "~") as %XX with
// capital hex digits. UTF-8 text is encoded byte by byte.
std::string PercentEncode(std::string_view text);

// application/x-www-form-urlencoded body of the fields, in order, "name=value" joined by "&".
std::string EncodeUrlEncodedForm(const std::vector<FormField>& fields);

// The encoding a request's form goes out with once Automatic is resolved.
FormEncoding ResolveFormEncoding(const HttpRequest& request);

// One line that describes the request for a log: method, address and the names of its headers and fields. Values
// that may be secrets (Authorization-like headers, cookies, fields and query arguments whose names speak of
// passwords, tokens, secrets or credentials, and user information in the address) are written as "<redacted>".
std::string DescribeForLog(const HttpRequest& request);

}  // namespace Korvel::Platform::Http
