/*
 * Builds the backend's route table by handing one router and one shared context to each part of
 * the backend in turn, so that each adds its own endpoints.
 */
#include "services/backend/Endpoints.h"

#include "services/backend/AccountController.h"
#include "services/backend/AuthController.h"
#include "services/backend/BackendContext.h"
#include "services/backend/DeploymentController.h"
#include "services/backend/EquipmentController.h"
#include "services/backend/HealthController.h"
#include "services/backend/MatchController.h"
#include "services/backend/MatchQueue.h"
#include "services/backend/PlayerController.h"
#include "services/backend/RoomController.h"

namespace Korvel::Services::Backend {

void RegisterEndpoints(Router& router, BackendContext& context) {
    HealthController::Register(router, context);
    AuthController::Register(router, context);
    AccountController::Register(router, context);
    PlayerController::Register(router, context);
    RoomController::Register(router, context);
    MatchQueue::Register(router, context);
    MatchController::Register(router, context);
    EquipmentController::Register(router, context);
    // The deployment routes exist only when the settings hold a deployment. The test must come
    // first, because the call dereferences that setting.
    if (context.settings.deployment)
        DeploymentController::Register(router, context, *context.settings.deployment);
}

}  // namespace Korvel::Services::Backend
