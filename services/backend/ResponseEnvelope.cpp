/*
 * Builds the JSON envelope that answers share, turns it into text, and passes an answer to its
 * receiver at once or later. A held answer has two sides, the receiver and the reply, which may
 * arrive in either order from different threads; whichever comes second triggers the send. The
 * mutex guards the shared state, and the sent flag makes sure the receiver is called at most once.
 */
#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

void HeldReply::SendTo(Deliver to) {
    std::optional<BackendReply> ready;
    {
        std::lock_guard lock(mutex);
        // A second receiver is ignored, whether the first is still waiting or has been served.
        if (sent || deliver) {
            return;
        }
        if (!reply) {
            deliver = std::move(to);
            return;
        }
        sent = true;
        ready = std::move(reply);
    }
    // Runs after the lock is released: the mutex is not recursive, so a receiver calling back into
    // this object would otherwise deadlock.
    to(std::move(*ready));
}

void HeldReply::Give(BackendReply given) {
    Deliver to;
    {
        std::lock_guard lock(mutex);
        if (sent || reply) {
            return;
        }
        if (!deliver) {
            reply = std::move(given);
            return;
        }
        sent = true;
        to = std::move(deliver);
    }
    to(std::move(given));
}

bool HeldReply::Given() const {
    std::lock_guard lock(mutex);
    return sent || reply.has_value();
}

void DeliverReply(BackendReply reply, HeldReply::Deliver deliver) {
    if (reply.held) {
        // With a held answer set, the status and body of the outer reply are not used.
        const std::shared_ptr<HeldReply> held = std::move(reply.held);
        held->SendTo(std::move(deliver));
        return;
    }
    deliver(std::move(reply));
}

}  // namespace Korvel::Services::Backend

namespace Korvel::Services::Backend::Envelope {

namespace {

nlohmann::ordered_json Make(bool success, std::string_view name, nlohmann::ordered_json error,
                            nlohmann::ordered_json errorCode, nlohmann::ordered_json data, int64_t serverTimeMillis) {
    nlohmann::ordered_json body;
    body["ClientId"] = 0;
    body["action"] = std::string(name);
    body["server_time"] = serverTimeMillis;
    body["result"] = nullptr;
    body["supported_clients"] = nlohmann::ordered_json::array();
    body["IsSuccess"] = success;
    body["Error"] = std::move(error);
    body["ErrorCode"] = std::move(errorCode);
    body["Name"] = std::string(name);
    body["Data"] = std::move(data);
    return body;
}

}  // namespace

BackendReply Success(std::string_view name, nlohmann::ordered_json data, int64_t serverTimeMillis) {
    return {200, Make(true, name, nullptr, nullptr, std::move(data), serverTimeMillis)};
}

BackendReply Failure(unsigned status, std::string_view name, std::string_view errorCode, std::string_view error,
                     int64_t serverTimeMillis) {
    return {status, Make(false, name, std::string(error), std::string(errorCode), nullptr, serverTimeMillis)};
}

std::string Serialize(const BackendReply& reply) {
    // Indent -1 keeps the text on one line, and false leaves non-ASCII characters as UTF-8 instead
    // of escaping them.
    return reply.body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Korvel::Services::Backend::Envelope
