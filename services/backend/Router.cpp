/*
 * Requests are matched against a list of routes kept in the order they were added, and the first
 * route with the same lower-case path and a fitting method answers. Dispatch picks the route or
 * refuses with 404 or 405; Run then checks the token and the client version, parses the query and
 * the form into the request, and calls the handler. AnswersAnywhere repeats the matching without
 * running anything, so its rules and those of Dispatch have to change together. Refusals are built
 * as envelopes stamped with the context's clock. Add changes the list that the other methods read,
 * without a lock.
 */
#include "services/backend/Router.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendSettings.h"
#include "services/backend/TokenStore.h"

namespace Korvel::Services::Backend {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 0x7F.
std::string Lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The media type of a Content-Type value, lower case, without parameters.
std::string MediaType(std::string_view contentType) {
    // Without a ';' find gives npos and substr keeps the whole value. Blanks are trimmed after the
    // cut, so " Text/Plain ; charset=x" becomes "text/plain".
    std::string_view type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) {
        type.remove_suffix(1);
    }
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) {
        type.remove_prefix(1);
    }
    return Lowercase(type);
}

// Dotted versions compared part by part as numbers ("1.10" is above "1.9"); a missing part counts as 0. A part
// that is not a number makes the version unreadable, which counts as too old.
bool VersionBelow(std::string_view version, std::string_view minimum) {
    // Splits at the dots and fails on the first part that is empty or not digits. The loop runs
    // while start <= size, so "1." gives a last empty part and is unreadable, as is "". Nine
    // digits at most keep std::stol within a 32-bit long, so it cannot throw here.
    const auto parts = [](std::string_view text, std::vector<long>& out) {
        size_t start = 0;
        while (start <= text.size()) {
            const size_t dot = std::min(text.find('.', start), text.size());
            const std::string_view part = text.substr(start, dot - start);
            if (part.empty() || part.size() > 9 ||
                !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
                return false;
            }
            out.push_back(std::stol(std::string(part)));
            start = dot + 1;
        }
        return true;
    };
    std::vector<long> have;
    std::vector<long> want;
    // The minimum is read first: when it is itself unreadable, no version counts as below it and
    // nobody is turned away.
    if (!parts(minimum, want)) {
        return false;
    }
    if (!parts(version, have)) {
        return true;
    }
    // Both lists get the same length, padded with zeros, before the lexicographic compare. "2"
    // against "2.0.1" becomes {2,0,0} < {2,0,1}, which is below; "2" against "2.0" becomes equal
    // and passes.
    have.resize(std::max(have.size(), want.size()));
    want.resize(have.size());
    return have < want;
}

}  // namespace

Router::Router(BackendContext& context) : context(context) {}

std::string Router::EndpointName(std::string_view path) {
    // A path without a slash is its own name, and one ending in a slash has an empty name. The cut
    // to 64 characters bounds what a refusal echoes, since Refuse passes in the path as the client
    // sent it.
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::string(name.substr(0, 64));
}

void Router::Add(std::string_view method, std::string_view path, RouteAccess access, Handler handler,
                 RouteOrder order) {
    // A route that needs a token is moved to the answering strand whatever the caller asked for,
    // because Run verifies the token through the database before the handler starts.
    if (access != RouteAccess::Public) {
        order = RouteOrder::Answering;
    }
    // The path is stored in lower case for matching, while the name is taken from the path as
    // given and keeps its capitals in the envelope.
    routes.push_back({std::string(method), Lowercase(path), EndpointName(path), access, std::move(handler), order});
}

bool Router::AnswersAnywhere(const BackendRequest& request) const {
    const bool isHead = request.method == "HEAD";
    for (const Route& route : routes) {
        // The sizes are compared first because std::equal reads as many characters of the request
        // path as the route path has. The stored path is lower case already, so lowering the
        // request side character by character avoids building a string.
        if (route.order == RouteOrder::Anywhere && route.path.size() == request.path.size() &&
            std::equal(route.path.begin(), route.path.end(), request.path.begin(),
                       [](char a, unsigned char b) { return a == std::tolower(b); }) &&
            (route.method == request.method || (isHead && route.method == "GET"))) {
            return true;
        }
    }
    return false;
}

BackendReply Router::Refuse(unsigned status, std::string_view path, std::string_view error) const {
    return Envelope::Failure(status, EndpointName(path), ErrorCodes::kDefault, error, context.NowMillis());
}

BackendReply Router::Dispatch(BackendRequest& request) const {
    const std::string path = Lowercase(request.path);
    const bool isHead = request.method == "HEAD";
    // Remembers that the path exists under some method, which tells 405 from 404. The scan goes on
    // after a path match with the wrong method, since the same path may be added once for GET and
    // once for POST.
    const Route* pathMatch = nullptr;
    for (const Route& route : routes) {
        if (route.path != path) {
            continue;
        }
        pathMatch = &route;
        if (route.method == request.method || (isHead && route.method == "GET")) {
            return Run(route, request);
        }
    }
    if (pathMatch == nullptr) {
        return Refuse(404, request.path, "Unknown endpoint.");
    }
    // The method is the client's own text, so at most 16 characters of it are echoed.
    return Refuse(405, request.path, "Method " + request.method.substr(0, 16) + " is not allowed here.");
}

BackendReply Router::Run(const Route& route, BackendRequest& request) const {
    // The token comes before the version and the parsing, so a caller without a valid one learns
    // nothing about the rest of its request. Public routes skip this block and leave request.token
    // as it was.
    if (route.access == RouteAccess::Token) {
        const std::optional<std::string_view> header = request.Header("Authorization");
        const std::optional<std::string_view> token = header ? ParseBearerToken(*header) : std::nullopt;
        if (!token) {
            return Refuse(401, request.path, "A bearer token is required.");
        }
        if (!context.tokens.Verify(*token)) {
            return Refuse(401, request.path, "The bearer token is invalid or has expired.");
        }
        // The parsed token is a view into the header value; the copy gives the handler a string of
        // its own.
        request.token = std::string(*token);
    }
    // The remote configuration and its documents serve every version: the version gate is in the record itself.
    const bool versionFree = route.path == "/health" || route.path.rfind("/remote-config/", 0) == 0 ||
                             route.path.rfind("/files/", 0) == 0 || route.path == "/probe";
    // An empty minimum switches the gate off. A missing client_version header is treated like a
    // version that is too old.
    if (!context.settings.minimumClientVersion.empty() && !versionFree) {
        const std::optional<std::string_view> version = request.Header("client_version");
        if (!version || VersionBelow(*version, context.settings.minimumClientVersion)) {
            // This refusal goes out with HTTP status 200, unlike the others, and the client has to
            // recognise it by the error code in the envelope.
            return Envelope::Failure(200, route.name, ErrorCodes::kClientVersion,
                                     "This client version is no longer supported; please update the game.",
                                     context.NowMillis());
        }
    }

    FormParseResult query = ParseUrlEncoded(request.rawQuery);
    if (!query.Ok()) {
        return Refuse(400, request.path, "Malformed query string: " + query.error + ".");
    }
    request.query = std::move(query.fields);

    // The test is on the route's method, so a HEAD request served by a GET route never has its
    // body parsed.
    if (route.method == "POST") {
        const std::optional<std::string_view> contentType = request.Header("Content-Type");
        FormParseResult form;
        // A POST with neither a Content-Type nor a body is accepted and keeps the
        // default-constructed form; a handler finds out what is absent through RequireFields.
        if (!contentType) {
            if (!request.body.empty()) {
                return Refuse(415, request.path, "A form body needs a Content-Type.");
            }
        } else if (MediaType(*contentType) == "application/x-www-form-urlencoded") {
            form = ParseUrlEncoded(request.body);
        } else if (MediaType(*contentType) == "multipart/form-data") {
            // The parser gets the full header value, not the reduced media type, because the
            // multipart boundary is one of its parameters and is sensitive to case.
            form = ParseMultipart(*contentType, request.body);
        } else {
            return Refuse(415, request.path, "Unsupported content type; send a URL-encoded or multipart form.");
        }
        if (!form.Ok()) {
            return Refuse(400, request.path, "Malformed form: " + form.error + ".");
        }
        request.form = std::move(form.fields);
    }

    // Both catch blocks only log and then fall through to the 500 below, so the exception's text
    // stays in the log and the client sees a fixed message.
    try {
        return route.handler(request);
    } catch (const std::exception& error) {
        context.Log(BackendLogLevel::Error, "Handler of " + route.path + " threw: " + error.what());
    } catch (...) {
        context.Log(BackendLogLevel::Error, "Handler of " + route.path + " threw a non-standard exception");
    }
    return Refuse(500, request.path, "Internal error.");
}

std::optional<BackendReply> RequireFields(const BackendContext& context, const BackendRequest& request,
                                          const FormFields& fields, const std::vector<std::string_view>& required) {
    // An empty result means the handler may go on; otherwise it returns the reply as its own
    // answer. The missing names are listed together, so a client can correct its request in one
    // go.
    const std::vector<std::string> missing = fields.Missing(required);
    if (missing.empty()) {
        return std::nullopt;
    }
    std::string error = "Missing form fields: ";
    for (size_t i = 0; i < missing.size(); ++i) {
        error.append(i == 0 ? "" : ", ").append(missing[i]);
    }
    error.append(".");
    return Envelope::Failure(400, Router::EndpointName(request.path), ErrorCodes::kDefault, error, context.NowMillis());
}

}  // namespace Korvel::Services::Backend
