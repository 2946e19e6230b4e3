#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// The "auth" endpoints:
// - POST /api/auth/create-token, public: form fields "Credential", "Username" (the game's title) and "Password"
//   (the deployment's access password). Answers Data {"Token": "<token>"} with a fresh token, or 401 for wrong
//   values (which one is wrong is not told); missing fields are answered 400.
// - GET /api/auth/verify-token-player, with a token: answers Data {"Token": "<the token sent>"}.
namespace AuthController {
void Register(Router& router, BackendContext& context);
}

}  // namespace Korvel::Services::Backend
