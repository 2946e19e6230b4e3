#include "services/backend/Endpoints.h"

#include "services/backend/AuthController.h"
#include "services/backend/HealthController.h"

namespace Korvel::Services::Backend {

void RegisterEndpoints(Router& router, BackendContext& context) {
    HealthController::Register(router, context);
    AuthController::Register(router, context);
}

}  // namespace Korvel::Services::Backend
