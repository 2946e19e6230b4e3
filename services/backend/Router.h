#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/BackendRequest.h"
#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

struct BackendContext;

// Who may call a route.
enum class RouteAccess {
    Public,  // no token: create-token and the health answer
    Token,   // "Authorization: Bearer <token>" with a token the store issued and that has not expired
};

// Where a route's handler may run on a server with several I/O threads.
enum class RouteOrder {
    Answering,  // on the answering strand, in order with every write: what touches the database's connection
    Anywhere,   // on the connection's own thread: a public read that uses a reader (BackendDatabase::LeaseReader)
};

// Routes requests by method and path to their handlers and applies the checks every endpoint shares, in this
// order: known path (404), allowed method (405; HEAD is served by the GET route without its body), bearer token
// (401), query string (400), form of a POST (400 malformed, 415 other content types). A request refused by a check
// never reaches its handler. A handler that throws is answered 500. Paths are matched without regard to case.
class Router {
public:
    using Handler = std::function<BackendReply(const BackendRequest&)>;

    // Holds the context by reference; the server owns both.
    explicit Router(BackendContext& context);

    // `method` is "GET" or "POST"; `path` starts with "/". The envelope's "Name" is the last segment of the path.
    // A route of RouteOrder::Anywhere must be public (checking a token reads the database's own connection).
    void Add(std::string_view method, std::string_view path, RouteAccess access, Handler handler,
             RouteOrder order = RouteOrder::Answering);

    // Whether the request goes to a route that may be answered anywhere (RouteOrder::Anywhere); false for one
    // that needs the answering strand and for a request that would be refused before its handler.
    bool AnswersAnywhere(const BackendRequest& request) const;

    // Answers one request. Fills `request.query`, `request.form` and `request.token` on the way. Never throws.
    BackendReply Dispatch(BackendRequest& request) const;

    // A refusal with the shared envelope, for the transport's own errors (limits, malformed HTTP).
    BackendReply Refuse(unsigned status, std::string_view path, std::string_view error) const;

    // The last segment of a path, the name an envelope carries.
    static std::string EndpointName(std::string_view path);

private:
    struct Route {
        std::string method;
        std::string path;  // lower case
        std::string name;
        RouteAccess access;
        Handler handler;
        RouteOrder order;
    };

    BackendReply Run(const Route& route, BackendRequest& request) const;

    BackendContext& context;
    std::vector<Route> routes;
};

// "Missing form fields: A, B" refusal (400) when some of `required` are absent from `fields`; nothing otherwise.
std::optional<BackendReply> RequireFields(const BackendContext& context, const BackendRequest& request,
                                          const FormFields& fields, const std::vector<std::string_view>& required);

}  // namespace Korvel::Services::Backend
