/*
 * Two endpoints issue a token and echo one back. Register binds both handlers to the context by
 * reference, so the context must live as long as the router can call them. CreateToken goes from
 * the field check through the three digest comparisons to the token store, and only a token that
 * Issue returned reaches the client.
 */
#include "services/backend/AuthController.h"

#include "services/backend/BackendContext.h"
#include "services/backend/Router.h"
#include "services/backend/Secrets.h"
#include "services/backend/TokenStore.h"

namespace Korvel::Services::Backend {

namespace {

constexpr std::string_view kCreateToken = "create-token";

BackendReply CreateToken(BackendContext& context, const BackendRequest& request) {
    // The Find results below are dereferenced without a check, so they depend on this returning
    // first when a field is absent.
    if (auto refusal = RequireFields(context, request, request.form, {"Credential", "Username", "Password"})) {
        return *refusal;
    }
    // Every comparison runs, whatever the others gave, so timing does not tell which value was wrong.
    const bool credentialOk =
        Secrets::ConstantTimeEqualsDigest(*request.form.Find("Credential"), context.credentialDigest);
    const bool usernameOk = Secrets::ConstantTimeEqualsDigest(*request.form.Find("Username"), context.usernameDigest);
    const bool passwordOk =
        Secrets::ConstantTimeEqualsDigest(*request.form.Find("Password"), context.passwordDigest);
    // The bitwise & reads all three results, where && would stop at the first false one and let
    // the time depend on it.
    if (!(credentialOk & usernameOk & passwordOk)) {
        context.Log(BackendLogLevel::Warning, "create-token refused: wrong credentials");
        return Envelope::Failure(401, kCreateToken, ErrorCodes::kDefault, "Invalid credentials.", context.NowMillis());
    }
    const std::optional<TokenStore::IssuedToken> issued = context.tokens.Issue();
    if (!issued) {
        context.Log(BackendLogLevel::Error, "create-token failed: the token could not be stored");
        return Envelope::Failure(500, kCreateToken, ErrorCodes::kDefault, "The token could not be issued.",
                                 context.NowMillis());
    }
    nlohmann::ordered_json data;
    data["Token"] = issued->token;
    return Envelope::Success(kCreateToken, std::move(data), context.NowMillis());
}

}  // namespace

void AuthController::Register(Router& router, BackendContext& context) {
    router.Add("POST", "/api/auth/create-token", RouteAccess::Public,
               [&context](const BackendRequest& request) { return CreateToken(context, request); });
    // The handler does no lookup of its own: it answers success to each request that reaches it,
    // leaving admission to the route's access level.
    router.Add("GET", "/api/auth/verify-token-player", RouteAccess::Token, [&context](const BackendRequest& request) {
        nlohmann::ordered_json data;
        data["Token"] = request.token;
        return Envelope::Success("verify-token-player", std::move(data), context.NowMillis());
    });
}

}  // namespace Korvel::Services::Backend
