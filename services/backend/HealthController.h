#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// GET /health, public: answers Data {"Status": "Ok", "SchemaVersion": n} while the server and its database
// work. Also answers HEAD, for reachability probes.
namespace HealthController {
void Register(Router& router, BackendContext& context);
}

}  // namespace Korvel::Services::Backend
