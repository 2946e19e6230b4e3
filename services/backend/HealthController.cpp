#include "services/backend/HealthController.h"

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

void HealthController::Register(Router& router, BackendContext& context) {
    router.Add("GET", "/health", RouteAccess::Public, [&context](const BackendRequest&) {
        const int version = context.database.SchemaVersion();
        if (version < 0) {
            return Envelope::Failure(503, "health", ErrorCodes::kDefault, "The database does not answer.",
                                     context.NowMillis());
        }
        nlohmann::ordered_json data;
        data["Status"] = "Ok";
        data["SchemaVersion"] = version;
        return Envelope::Success("health", std::move(data), context.NowMillis());
    });
}

}  // namespace Korvel::Services::Backend
