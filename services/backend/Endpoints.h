#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// Adds every endpoint the backend serves: the one list that the server and the in-process request handling
// (HttpExchange.h) share.
void RegisterEndpoints(Router& router, BackendContext& context);

}  // namespace Korvel::Services::Backend
