#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// The "Player" endpoints (register, register_with_social, exist_with_social, get_by_social, get, bind_social,
// update_name, update_signalr, delete). Players are named by id under the one shared token; an unknown id is
// refused with "3000404", except by the two social look-ups, which answer the "no player" form (IsSuccess true,
// Error and Data null). Every request naming a connection id stores it as the player's latest hub connection.
namespace PlayerController {
void Register(Router& router, BackendContext& context);
}

}  // namespace Korvel::Services::Backend
