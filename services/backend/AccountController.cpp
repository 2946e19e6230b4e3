/*
 * Registers the account endpoints on the router and turns each form request into AccountStore
 * calls and an enveloped reply. A request first passes Answer, which checks that the required
 * fields are there, then a Fields reads them with their limits, and then the store does the work.
 * Failures end in Refuse, which maps the store's reason to an HTTP status. Routes that act on a
 * signed-in user and answer with that user share one wrapper, userRoute, which reads the session
 * and builds the reply. The handlers share one store and keep a reference to the context, so the
 * context must outlive the router's use of them.
 */
#include "services/backend/AccountController.h"

#include <memory>

#include "services/backend/AccountStore.h"
#include "services/backend/BackendContext.h"
#include "services/backend/FieldReader.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace {

using Refusal = AccountStore::Refusal;

// Maps a refusal to its HTTP status: 400 for input that cannot be used, 401 for a token or session
// that does not hold, 409 for a clash with the account's present links, 500 for storage. A Refusal
// without a case here would fall through to 200, so a new one needs its own case.
unsigned StatusOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::BadInput:
        case Refusal::UnknownProvider:
            return 400;
        case Refusal::InvalidToken:
        case Refusal::TokenExpired:
        case Refusal::ProviderMismatch:
        case Refusal::NonceMismatch:
        case Refusal::InvalidSession:
            return 401;
        case Refusal::ProviderLinked:
        case Refusal::CredentialInUse:
        case Refusal::ProviderNotLinked:
        case Refusal::LastProvider:
            return 409;
        case Refusal::Storage:
            return 500;
        case Refusal::None:
            break;
    }
    return 200;
}

// Logs and answers a refusal. The log line is built only when warnings are enabled, and holds just
// the endpoint name and the reason text, not any field value.
BackendReply Refuse(BackendContext& context, std::string_view name, Refusal refusal) {
    if (context.Logs(BackendLogLevel::Warning))
        context.Log(BackendLogLevel::Warning,
                    "accounts/" + std::string(name) + " refused: " + std::string(AccountStore::Reason(refusal)));
    return Envelope::Failure(StatusOf(refusal), name, AccountStore::Reason(refusal), AccountStore::Reason(refusal),
                             context.NowMillis());
}

nlohmann::ordered_json UserJson(const AccountStore::User& user) {
    nlohmann::ordered_json json;
    json["Uid"] = user.uid;
    json["Email"] = user.email;
    json["DisplayName"] = user.displayName;
    // Set to an array before the loop, so a user without entries gives [] and not null.
    json["Providers"] = nlohmann::ordered_json::array();
    // Each braced list holds only pairs that start with a string, which nlohmann::json turns into
    // an object, so every entry becomes one object in the array.
    for (const auto& entry : user.providers)
        json["Providers"].push_back({{"ProviderId", entry.providerId}, {"Uid", entry.uid}, {"Email", entry.email}});
    return json;
}

// The fields every account request may carry, read with their limits; a field that does not read refuses it.
struct Fields {
    // Keeps a reference to the request's form, so a Fields must not outlive the request it was
    // made from.
    explicit Fields(const BackendRequest& request) : form(request.form), reader(request.form) {}
    std::optional<std::string> Get(std::string_view name, size_t limit, bool required = true) {
        // An absent optional field gives an empty string without touching the reader, so it does
        // not count as a failure. One that is present is still read with its limit and can fail
        // like a required field.
        if (!required && form.Find(name) == nullptr)
            return std::string();
        return reader.Text(name, limit);
    }
    const FormFields& form;
    FieldReader reader;
};

// Runs work only when RequireFields has no refusal to give; otherwise that refusal is the reply.
// Since work runs before this returns, the callers' lambdas can capture their locals by reference.
template <typename Work>
BackendReply Answer(BackendContext& context, const BackendRequest& request, std::string_view,
                    const std::vector<std::string_view>& required, Work&& work) {
    if (auto refusal = RequireFields(context, request, request.form, required))
        return *refusal;
    return work();
}

}  // namespace

void AccountController::Register(Router& router, BackendContext& context) {
    // Each handler that needs the store copies this pointer, so the store lives as long as the
    // last handler, and the signing key it caches serves all the endpoints.
    auto store = std::make_shared<AccountStore>(context.database);
    auto route = [&router](std::string_view path, auto handler) {
        router.Add("POST", path, RouteAccess::Public, std::move(handler));
    };
    // Reads the credential fields shared by signin and link. A field that fails becomes an empty
    // string here, so the caller must check reader.Failed() before it uses the result.
    auto credential = [](Fields& fields) {
        AccountStore::Credential c;
        c.providerId = fields.Get("Provider", kMaxIdLength).value_or("");
        c.token = fields.Get("Token", AccountStore::kMaxTokenLength).value_or("");
        c.rawNonce = fields.Get("RawNonce", AccountStore::kMaxNonceLength, false).value_or("");
        return c;
    };

    route("/accounts/provider/token", [&context, store](const BackendRequest& request) {
        return Answer(context, request, "token", {"Provider", "Identity"}, [&] {
            Fields fields(request);
            const auto provider = fields.Get("Provider", kMaxIdLength);
            const auto identity = fields.Get("Identity", kMaxIdLength);
            const auto nonce = fields.Get("Nonce", 64, false);
            // This check has to come before the dereferences below, because a field that failed to
            // read has no value.
            if (fields.reader.Failed())
                return Refuse(context, "token", Refusal::BadInput);
            // The store counts in seconds, so ExpiresAt is in seconds too, while the envelope's
            // own time is in milliseconds.
            auto issued = store->IssueProviderToken(*provider, *identity, *nonce, context.NowSeconds());
            if (!issued.value)
                return Refuse(context, "token", issued.refusal);
            nlohmann::ordered_json data;
            data["Token"] = issued.value->token;
            data["Subject"] = issued.value->subject;
            data["Email"] = issued.value->email;
            data["ExpiresAt"] = issued.value->expiresAt;
            return Envelope::Success("token", std::move(data), context.NowMillis());
        });
    });
    route("/accounts/provider/state", [&context, store](const BackendRequest& request) {
        return Answer(context, request, "state", {"Provider", "Subject"}, [&] {
            Fields fields(request);
            const auto provider = fields.Get("Provider", kMaxIdLength);
            const auto subject = fields.Get("Subject", kMaxIdLength);
            // The failure test comes first, so provider is dereferenced only when it was read. An
            // unknown provider is answered as bad-input here, where the token endpoint answers
            // unknown-provider; both are status 400.
            if (fields.reader.Failed() || !AccountStore::IsKnownProvider(*provider))
                return Refuse(context, "state", Refusal::BadInput);
            nlohmann::ordered_json data;
            data["State"] = store->CredentialState(*provider, *subject);
            return Envelope::Success("state", std::move(data), context.NowMillis());
        });
    });
    route("/accounts/signin", [&context, store, credential](const BackendRequest& request) {
        return Answer(context, request, "signin", {"Provider", "Token"}, [&] {
            Fields fields(request);
            const AccountStore::Credential c = credential(fields);
            if (fields.reader.Failed())
                return Refuse(context, "signin", Refusal::BadInput);
            auto session = store->SignIn(c, context.NowSeconds());
            if (!session.value)
                return Refuse(context, "signin", session.refusal);
            nlohmann::ordered_json data;
            data["Session"] = session.value->session;
            data["User"] = UserJson(session.value->user);
            return Envelope::Success("signin", std::move(data), context.NowMillis());
        });
    });
    // Builds a route whose work gets the fields and the session text and returns a user result.
    // The handler outlives this call and keeps name and required as views, so callers must pass
    // string literals or other text that lasts as long as the router.
    auto userRoute = [&context, &route](std::string_view path, std::string_view name,
                                        std::vector<std::string_view> required, auto work) {
        // Callers list only their own fields: {"Email"} becomes {"Session", "Email"}.
        required.insert(required.begin(), "Session");
        route(path, [&context, name, required, work](const BackendRequest& request) {
            return Answer(context, request, name, required, [&] {
                Fields fields(request);
                const auto session = fields.Get("Session", 64);
                if (fields.reader.Failed())
                    return Refuse(context, name, Refusal::InvalidSession);
                AccountStore::Result<AccountStore::User> user = work(fields, *session);
                // Must stay ahead of the test on user.value. When one of its own fields fails,
                // work returns a default Result, whose refusal is None; passed on to Refuse, that
                // would give status 200 with an empty reason.
                if (fields.reader.Failed())
                    return Refuse(context, name, Refusal::BadInput);
                if (!user.value)
                    return Refuse(context, name, user.refusal);
                nlohmann::ordered_json data;
                data["User"] = UserJson(*user.value);
                return Envelope::Success(name, std::move(data), context.NowMillis());
            });
        });
    };
    userRoute("/accounts/reload", "reload", {}, [&context, store](Fields&, const std::string& session) {
        return store->Reload(session, context.NowSeconds());
    });
    userRoute("/accounts/link", "link", {"Provider", "Token"},
              [&context, store, credential](Fields& fields, const std::string& session) {
                  const AccountStore::Credential c = credential(fields);
                  // Returns before the store is called, so a credential that was only partly read
                  // is not verified. The wrapper sees the reader's failure and answers bad-input.
                  if (fields.reader.Failed())
                      return AccountStore::Result<AccountStore::User>{};
                  return store->Link(session, c, context.NowSeconds());
              });
    userRoute("/accounts/unlink", "unlink", {"Provider"}, [&context, store](Fields& fields, const std::string& session) {
        const auto provider = fields.Get("Provider", kMaxIdLength);
        if (!provider)
            return AccountStore::Result<AccountStore::User>{};
        return store->Unlink(session, *provider, context.NowSeconds());
    });
    userRoute("/accounts/email", "email", {"Email"}, [&context, store](Fields& fields, const std::string& session) {
        const auto email = fields.Get("Email", AccountStore::kMaxEmailLength);
        if (!email)
            return AccountStore::Result<AccountStore::User>{};
        return store->UpdateEmail(session, *email, context.NowSeconds());
    });
    route("/accounts/delete", [&context, store](const BackendRequest& request) {
        return Answer(context, request, "delete", {"Session"}, [&] {
            Fields fields(request);
            const auto session = fields.Get("Session", 64);
            // A session field that does not read is treated like an unknown session and gets 401,
            // without a call to the store.
            const Refusal refusal = session ? store->Delete(*session, context.NowSeconds()) : Refusal::InvalidSession;
            if (refusal != Refusal::None)
                return Refuse(context, "delete", refusal);
            return Envelope::Success("delete", nlohmann::ordered_json::object(), context.NowMillis());
        });
    });
    route("/accounts/signout", [&context, store](const BackendRequest& request) {
        return Answer(context, request, "signout", {"Session"}, [&] {
            Fields fields(request);
            // Signing out answers success whether or not the session was readable or known, so a
            // client can repeat the request and get the same answer.
            if (const auto session = fields.Get("Session", 64))
                store->SignOut(*session);
            return Envelope::Success("signout", nlohmann::ordered_json::object(), context.NowMillis());
        });
    });
}

}  // namespace Korvel::Services::Backend
