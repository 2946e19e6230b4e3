#pragma once

// Forward declarations of the HTTP client's types, for headers that only pass them around.
namespace Korvel::Platform::Http {

enum class HttpMethod;
enum class FormEncoding;
enum class HttpOutcome;
struct HttpHeader;
struct FormField;
struct HttpRequest;
struct HttpResponse;
struct HttpRequestId;
class HttpClient;

}  // namespace Korvel::Platform::Http
