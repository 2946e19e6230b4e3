/*
 * Registers a public health route that reads the schema version from the database and answers
 * success with it, or 503 when no version can be had.
 */
#include "services/backend/HealthController.h"

#include <memory>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

void HealthController::Register(Router& router, BackendContext& context) {
    router.Add("GET", "/health", RouteAccess::Public, [&context](const BackendRequest&) {
        // On a reader when the database lends one, so that the answer waits for no write.
        const std::shared_ptr<BackendDatabase> reader = context.database.LeaseReader();
        // When the database lends readers but none was obtained, -1 leads to the 503 below instead
        // of falling back to the main connection, where the probe might wait for a write.
        const int version = reader != nullptr                ? reader->SchemaVersion()
                            : context.database.LendsReaders() ? -1
                                                              : context.database.SchemaVersion();
        if (version < 0) {
            return Envelope::Failure(503, "health", ErrorCodes::kDefault, "The database does not answer.",
                                     context.NowMillis());
        }
        nlohmann::ordered_json data;
        data["Status"] = "Ok";
        data["SchemaVersion"] = version;
        return Envelope::Success("health", std::move(data), context.NowMillis());
    }, RouteOrder::Anywhere);
}

}  // namespace Korvel::Services::Backend
