/*
 * Turns hub messages, handshakes and negotiate answers into JSON text and back, and cuts an
 * incoming byte stream into records. Hub messages and both handshake halves leave through one
 * helper that appends the record separator; negotiate answers are plain JSON bodies without it. On
 * the receiving side, bytes go into RecordReader::Append, whole records come out of Next, and each
 * is passed to the decoder that fits the stage of the connection. Decoders report bad input by
 * returning false with a reason in the error argument. The record reader is the only part that
 * keeps state between calls.
 */
#include "platform/hub/wire/HubWire.h"

namespace Korvel::Platform::Hub::Wire {

using nlohmann::json;

namespace {

std::string Record(const json& value) {
    // Text from a peer may hold broken UTF-8; it is replaced rather than thrown on.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    // Next hands out a record only once it finds this byte, so a record sent without it would sit
    // unread in a RecordReader at the other end.
    text.push_back(kRecordSeparator);
    return text;
}

// Parsing runs with exceptions turned off, so malformed text comes back as a discarded value and
// is reported through the error argument. The output is overwritten even on failure, which is why
// callers pass a local value.
bool ParseObject(std::string_view record, json& out, std::string& error) {
    out = json::parse(record.begin(), record.end(), nullptr, false);
    if (out.is_discarded()) {
        error = "the record is not JSON";
        return false;
    }
    if (!out.is_object()) {
        error = "the record is not a JSON object";
        return false;
    }
    return true;
}

// An optional string member: absent or null is none; anything but a string is an error.
bool OptionalString(const json& object, const char* name, std::optional<std::string>& out, std::string& error) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        // The reset matters when the caller's variable already holds a value, as the refusal given
        // to DecodeHandshakeResponse may: an old refusal must not survive an accepting answer.
        out.reset();
        return true;
    }
    if (!it->is_string()) {
        error = std::string("\"") + name + "\" is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// The cast relies on the enumerators matching the wire numbers 1 to 7. Anything else, such as 0 or
// 8, becomes Unknown instead of an error, so a peer may send message kinds this code does not
// know.
MessageType TypeOf(int raw) {
    if (raw >= 1 && raw <= 7) {
        return static_cast<MessageType>(raw);
    }
    return MessageType::Unknown;
}

}  // namespace

// Returns a message with its default member values, so changing those defaults in HubMessage also
// changes what a ping is sent as.
HubMessage HubMessage::Ping() {
    return HubMessage{};
}

HubMessage HubMessage::Invocation(std::string target, json arguments, std::optional<std::string> invocationId) {
    HubMessage message;
    message.type = MessageType::Invocation;
    message.rawType = 1;
    message.target = std::move(target);
    // The arguments are always an array: passing the bare string "x" gives an empty list, not a
    // list of one. Callers must wrap single arguments themselves.
    message.arguments = arguments.is_array() ? std::move(arguments) : json::array();
    message.invocationId = std::move(invocationId);
    return message;
}

HubMessage HubMessage::CompletionResult(std::string invocationId, json result) {
    HubMessage message;
    message.type = MessageType::Completion;
    message.rawType = 3;
    message.invocationId = std::move(invocationId);
    message.result = std::move(result);
    return message;
}

HubMessage HubMessage::CompletionError(std::string invocationId, std::string error) {
    HubMessage message;
    message.type = MessageType::Completion;
    message.rawType = 3;
    message.invocationId = std::move(invocationId);
    message.error = std::move(error);
    return message;
}

HubMessage HubMessage::Close(std::optional<std::string> error, bool allowReconnect) {
    HubMessage message;
    message.type = MessageType::Close;
    message.rawType = 7;
    message.error = std::move(error);
    message.allowReconnect = allowReconnect;
    return message;
}

std::string Encode(const HubMessage& message) {
    json value = json::object();
    // A message of unknown type is written with the number it arrived with, so a decoded 9 is
    // encoded as 9 again. Its other members are not kept.
    value["type"] = message.type == MessageType::Unknown ? message.rawType : static_cast<int>(message.type);
    switch (message.type) {
        case MessageType::Invocation:
        case MessageType::StreamInvocation:
            if (message.invocationId) {
                value["invocationId"] = *message.invocationId;
            }
            value["target"] = message.target;
            value["arguments"] = message.arguments.is_array() ? message.arguments : json::array();
            break;
        case MessageType::Completion:
            value["invocationId"] = message.invocationId.value_or(std::string());
            // A completion carries an error or a result, not both, because Decode refuses a record
            // holding the two. If both are set here the error wins and the result is dropped.
            if (message.error) {
                value["error"] = *message.error;
            } else if (message.result) {
                value["result"] = *message.result;
            }
            break;
        case MessageType::Close:
            if (message.error) {
                value["error"] = *message.error;
            }
            if (message.allowReconnect) {
                value["allowReconnect"] = true;
            }
            break;
        case MessageType::CancelInvocation:
        case MessageType::StreamItem:
            if (message.invocationId) {
                value["invocationId"] = *message.invocationId;
            }
            break;
        default:
            break;
    }
    return Record(value);
}

// Builds the message in a local and moves it out only at the end, so the caller's message is
// unchanged when decoding fails. Unknown types succeed with only their number filled in, which
// leaves it to the caller to ignore them.
bool Decode(std::string_view record, HubMessage& out, std::string& error) {
    json value;
    if (!ParseObject(record, value, error)) {
        return false;
    }
    const auto type = value.find("type");
    if (type == value.end() || !type->is_number_integer()) {
        error = "the message has no numeric \"type\"";
        return false;
    }
    HubMessage message;
    message.rawType = type->get<int>();
    message.type = TypeOf(message.rawType);
    switch (message.type) {
        case MessageType::Invocation:
        case MessageType::StreamInvocation: {
            if (!OptionalString(value, "invocationId", message.invocationId, error)) {
                return false;
            }
            const auto target = value.find("target");
            if (target == value.end() || !target->is_string() || target->get_ref<const std::string&>().empty()) {
                error = "the invocation has no \"target\"";
                return false;
            }
            message.target = target->get<std::string>();
            const auto arguments = value.find("arguments");
            if (arguments == value.end() || !arguments->is_array()) {
                error = "the invocation's \"arguments\" is not an array";
                return false;
            }
            message.arguments = *arguments;
            break;
        }
        case MessageType::Completion: {
            if (!OptionalString(value, "invocationId", message.invocationId, error)) {
                return false;
            }
            if (!message.invocationId) {
                error = "the completion has no \"invocationId\"";
                return false;
            }
            if (!OptionalString(value, "error", message.error, error)) {
                return false;
            }
            const auto result = value.find("result");
            // Presence is what counts, not the value: a null result is still a result, so it is
            // kept, and it clashes with an error. A null error counts as absent and does not
            // clash.
            if (result != value.end()) {
                if (message.error) {
                    error = "the completion has both \"result\" and \"error\"";
                    return false;
                }
                message.result = *result;
            }
            break;
        }
        case MessageType::StreamItem:
        case MessageType::CancelInvocation:
            if (!OptionalString(value, "invocationId", message.invocationId, error)) {
                return false;
            }
            break;
        case MessageType::Close: {
            if (!OptionalString(value, "error", message.error, error)) {
                return false;
            }
            const auto allow = value.find("allowReconnect");
            if (allow != value.end() && !allow->is_null()) {
                if (!allow->is_boolean()) {
                    error = "\"allowReconnect\" is not a boolean";
                    return false;
                }
                message.allowReconnect = allow->get<bool>();
            }
            break;
        }
        case MessageType::Ping:
        case MessageType::Unknown:
            break;
    }
    out = std::move(message);
    return true;
}

std::string EncodeHandshakeRequest(std::string_view protocol, int version) {
    return Record(json{{"protocol", protocol}, {"version", version}});
}

// Checks only the shape of the request. Whether the protocol name and version are acceptable is
// for the caller to decide, and the output is written only after both members have passed.
bool DecodeHandshakeRequest(std::string_view record, HandshakeRequest& out, std::string& error) {
    json value;
    if (!ParseObject(record, value, error)) {
        return false;
    }
    const auto protocol = value.find("protocol");
    const auto version = value.find("version");
    if (protocol == value.end() || !protocol->is_string()) {
        error = "the handshake has no \"protocol\"";
        return false;
    }
    if (version == value.end() || !version->is_number_integer()) {
        error = "the handshake has no numeric \"version\"";
        return false;
    }
    out.protocol = protocol->get<std::string>();
    out.version = version->get<int>();
    return true;
}

// No error means acceptance, which is written as an empty object.
std::string EncodeHandshakeResponse(const std::optional<std::string>& error) {
    return Record(error ? json{{"error", *error}} : json::object());
}

// True means the answer was readable, not that the peer accepted: the caller must also look at the
// refusal, which is empty on acceptance.
bool DecodeHandshakeResponse(std::string_view record, std::optional<std::string>& refusal, std::string& error) {
    json value;
    if (!ParseObject(record, value, error)) {
        return false;
    }
    // Without this check a hub message lacking an "error" member would pass for an accepting
    // answer.
    if (value.contains("type")) {
        error = "a hub message came before the handshake answer";
        return false;
    }
    return OptionalString(value, "error", refusal, error);
}

std::string EncodeNegotiateResponse(const NegotiateResponse& response) {
    if (response.error) {
        return json{{"error", *response.error}}.dump();
    }
    json value = {{"negotiateVersion", response.negotiateVersion},
                  {"connectionId", response.connectionId},
                  {"availableTransports",
                   json::array({{{"transport", "WebSockets"}, {"transferFormats", json::array({"Text"})}}})}};
    // Version 0 answers have no separate token; the decoder then uses the connection id in its
    // place.
    if (response.negotiateVersion >= 1) {
        value["connectionToken"] = response.connectionToken;
    }
    return value.dump();
}

bool DecodeNegotiateResponse(std::string_view body, NegotiateResponse& out, std::string& error) {
    json value;
    if (!ParseObject(body, value, error)) {
        error = "negotiate: " + error;
        return false;
    }
    NegotiateResponse response;
    if (!OptionalString(value, "error", response.error, error)) {
        return false;
    }
    if (response.error) {
        error = "negotiate refused: " + *response.error;
        // A refusal is the one failure that also fills the output, so the caller can tell it from
        // a malformed answer by the error stored there.
        out = std::move(response);
        return false;
    }
    if (value.contains("url")) {
        error = "negotiate answered a redirect, which this client does not follow";
        return false;
    }
    const auto version = value.find("negotiateVersion");
    response.negotiateVersion = version != value.end() && version->is_number_integer() ? version->get<int>() : 0;
    std::optional<std::string> id;
    std::optional<std::string> token;
    if (!OptionalString(value, "connectionId", id, error) || !OptionalString(value, "connectionToken", token, error)) {
        return false;
    }
    if (!id || id->empty()) {
        error = "negotiate answered no connection id";
        return false;
    }
    response.connectionId = *id;
    // The token is always usable after success. With id "c" and token "t", version 1 gives "t";
    // version 0, or a missing or empty token, gives "c".
    response.connectionToken = response.negotiateVersion >= 1 && token && !token->empty() ? *token : *id;
    // An answer that lists no transports at all is taken as offering WebSockets. Once the member
    // is present, it has to name them.
    bool webSockets = !value.contains("availableTransports");
    if (const auto transports = value.find("availableTransports"); transports != value.end() && transports->is_array()) {
        for (const json& transport : *transports) {
            if (transport.is_object() && transport.value("transport", std::string()) == "WebSockets") {
                webSockets = true;
            }
        }
    }
    if (!webSockets) {
        error = "negotiate offered no WebSocket transport";
        return false;
    }
    out = std::move(response);
    return true;
}

// Overflow is permanent: later calls to Append and Next return false, and complete records still
// in the buffer are not handed out. The separator does not count, so with a limit of 10 a record
// of 10 bytes fits and one of 11 does not.
bool RecordReader::Append(std::string_view bytes) {
    if (overflowed) {
        return false;
    }
    if (start > 0 && start == buffer.size()) {
        buffer.clear();
        start = 0;
        scanned = 0;
    }
    buffer.append(bytes);
    // Only the tail after the last complete record counts against the limit.
    const size_t lastSeparator = buffer.rfind(kRecordSeparator);
    // A last separator before the start belongs to a record already taken, so the tail then begins
    // at the start.
    const size_t tailStart = lastSeparator == std::string::npos || lastSeparator < start ? start : lastSeparator + 1;
    if (buffer.size() - tailStart > maxRecordBytes) {
        overflowed = true;
        return false;
    }
    // Each complete record must fit the limit too.
    size_t from = start;
    // The tail begins just after a separator whenever this loop runs, so the search always finds
    // one. With a limit of 10 and records of 4 and 12 bytes, the ends are at 4 and 17; the second
    // measures 17 - 5 = 12 and overflows.
    while (from < tailStart) {
        const size_t end = buffer.find(kRecordSeparator, from);
        if (end - from > maxRecordBytes) {
            overflowed = true;
            return false;
        }
        from = end + 1;
    }
    return true;
}

// Call repeatedly after each Append until it returns false. Two separators in a row yield an empty
// record with true, so an empty record does not mean the buffer is drained.
bool RecordReader::Next(std::string& record) {
    if (overflowed) {
        return false;
    }
    // Bytes already searched without success are skipped. If 1000 bytes held no separator and 10
    // more arrive, the search resumes at 1000 rather than at the record's start.
    const size_t end = buffer.find(kRecordSeparator, std::max(start, scanned));
    if (end == std::string::npos) {
        scanned = buffer.size();
        return false;
    }
    record.assign(buffer, start, end - start);
    start = end + 1;
    scanned = start;
    if (start == buffer.size()) {
        buffer.clear();
        start = 0;
        scanned = 0;
    } else if (start > 64 * 1024) {
        // Erasing moves the unread bytes to the front, so it waits until more than 65536 consumed
        // bytes have piled up. Both positions must shift with it: with 70100 bytes and a start of
        // 70000, 100 bytes remain and both become 0.
        buffer.erase(0, start);
        scanned -= start;
        start = 0;
    }
    return true;
}

}  // namespace Korvel::Platform::Hub::Wire
