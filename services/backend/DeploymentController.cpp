/*
 * Connects the public GET routes to a Deployment: a fetch sends its current values, and the file
 * routes send a document when the requested version matches. The handlers keep references to the
 * context and the deployment, so both must outlive the router's use of them.
 */
#include "services/backend/DeploymentController.h"

#include "services/backend/BackendContext.h"
#include "services/backend/Deployment.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace {
BackendReply ServeDocument(BackendContext& context, Deployment& deployment, const BackendRequest& request,
                           std::string_view kind) {
    // A missing "v" and an outdated one end in the same 404, so a client has to take the version
    // from a fetched record.
    const std::string* version = request.query.Find("v");
    const std::optional<std::string> text = version != nullptr ? deployment.Document(kind, *version) : std::nullopt;
    if (!text)
        return Envelope::Failure(404, kind, ErrorCodes::kDefault, "No document of that version.", context.NowMillis());
    BackendReply reply;
    // The stored text was written by Compact from a parsed document, so it parses again here
    // without error.
    reply.body = nlohmann::ordered_json::parse(*text);
    return reply;
}
}  // namespace

void DeploymentController::Register(Router& router, BackendContext& context, Deployment& deployment) {
    router.Add("GET", "/remote-config/fetch", RouteAccess::Public, [&context, &deployment](const BackendRequest&) {
        // Asked once per fetch, before any value is built, because each true answer uses up one
        // planned failure. The document and probe routes do not ask, so they keep answering
        // meanwhile.
        if (deployment.TakeFetchFailure())
            return Envelope::Failure(503, "fetch", ErrorCodes::kDefault, "The configuration service is unavailable.",
                                     context.NowMillis());
        BackendReply reply;
        reply.body["values"] = nlohmann::ordered_json::object();
        // Values returns a copy, so the deployment's lock is already released in this loop. Each
        // text goes in as a JSON string, not as a nested object, so the client parses it a second
        // time.
        for (const auto& [key, text] : deployment.Values())
            reply.body["values"][key] = text;
        return reply;
    });
    router.Add("GET", Deployment::kGameDataPath, RouteAccess::Public,
               [&context, &deployment](const BackendRequest& request) {
                   return ServeDocument(context, deployment, request, "gamedata");
               });
    router.Add("GET", Deployment::kLocalizationPath, RouteAccess::Public,
               [&context, &deployment](const BackendRequest& request) {
                   return ServeDocument(context, deployment, request, "localization");
               });
    router.Add("GET", Deployment::kProbePath, RouteAccess::Public, [](const BackendRequest&) {
        BackendReply reply;
        reply.body["online"] = true;
        return reply;
    });
}

}  // namespace Korvel::Services::Backend
