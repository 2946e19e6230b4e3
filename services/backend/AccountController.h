#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// The hosted-account service's endpoints, all POST forms under /accounts/, answered with the backend's envelope.
// They take no API token: the service checks its own secrets (provider tokens, sessions). A refusal carries the
// reason as its ErrorCode ("invalid-token", "token-expired", "nonce-mismatch", "invalid-session", ...); no log line
// carries a token, a session or a nonce.
//
// provider/token (Provider, Identity[, Nonce]) -> {Token, Subject, Email, ExpiresAt}: an identity provider's
//   sign-in of a local test identity;
// provider/state (Provider, Subject) -> {State};
// signin (Provider, Token[, RawNonce]) -> {Session, User}; reload, delete, signout (Session);
// link (Session, Provider, Token[, RawNonce]), unlink (Session, Provider), email (Session, Email) -> {User}.
struct AccountController {
    static void Register(Router& router, BackendContext& context);
};

}  // namespace Korvel::Services::Backend
