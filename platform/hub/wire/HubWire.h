#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The SignalR hub protocol with JSON encoding, as both ends of the push hub speak it: the negotiate answer, the
// handshake and the record-separated hub messages. Pure functions and one small buffer; no I/O, no threads.
namespace Korvel::Platform::Hub::Wire {

// Every JSON record on the connection ends with this byte (ASCII record separator).
inline constexpr char kRecordSeparator = '\x1e';
inline constexpr std::string_view kProtocolName = "json";
inline constexpr int kProtocolVersion = 1;
inline constexpr int kNegotiateVersion = 1;

// The message types of the hub protocol. Types this side does not know still decode (as Unknown with their
// number), so that a newer peer's message can be dropped with a log line instead of ending the connection.
enum class MessageType : int {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
    Unknown = 0,
};

struct HubMessage {
    MessageType type = MessageType::Ping;
    int rawType = 6;                          // the number on the wire
    std::optional<std::string> invocationId;  // Invocation (when a completion is wanted), Completion
    std::string target;                       // Invocation
    nlohmann::json arguments = nlohmann::json::array();  // Invocation: always an array
    std::optional<nlohmann::json> result;     // Completion with a result
    std::optional<std::string> error;         // Completion with an error; Close with an error
    bool allowReconnect = false;              // Close

    static HubMessage Ping();
    static HubMessage Invocation(std::string target, nlohmann::json arguments,
                                 std::optional<std::string> invocationId = std::nullopt);
    static HubMessage CompletionResult(std::string invocationId, nlohmann::json result);
    static HubMessage CompletionError(std::string invocationId, std::string error);
    static HubMessage Close(std::optional<std::string> error, bool allowReconnect);
};

// One message as a record: its JSON text followed by the separator.
std::string Encode(const HubMessage& message);

// Reads one record's text (without its separator). False, with the reason in `error`, for text that is not JSON,
// not an object, without a numeric "type", or whose known type lacks a member it needs or carries one of the wrong
// kind. Never throws. The reason names no argument values.
bool Decode(std::string_view record, HubMessage& out, std::string& error);

// "{"protocol":"json","version":1}" and its separator.
std::string EncodeHandshakeRequest(std::string_view protocol = kProtocolName, int version = kProtocolVersion);
struct HandshakeRequest {
    std::string protocol;
    int version = 0;
};
bool DecodeHandshakeRequest(std::string_view record, HandshakeRequest& out, std::string& error);
// "{}" for an accepted handshake, {"error": ...} for a refused one, and the separator.
std::string EncodeHandshakeResponse(const std::optional<std::string>& error = std::nullopt);
// True when the record reads as a handshake answer; `refusal` then holds the server's error, if any.
bool DecodeHandshakeResponse(std::string_view record, std::optional<std::string>& refusal, std::string& error);

// The negotiate answer (version 1): the connection id that the backend is told, and the token that the WebSocket
// request presents. A server may also answer {"error": ...}.
struct NegotiateResponse {
    int negotiateVersion = kNegotiateVersion;
    std::string connectionId;
    std::string connectionToken;
    std::optional<std::string> error;
};
std::string EncodeNegotiateResponse(const NegotiateResponse& response);
// False for text that does not read, a refusal (`error` says which), or an answer without a connection id. An
// answer of negotiate version 0 has no token: the id serves as the token then.
bool DecodeNegotiateResponse(std::string_view body, NegotiateResponse& out, std::string& error);

// Splits a stream of text frames into records. A record may span frames and a frame may hold many records.
// Bytes after the last separator wait for the next frame; when they pass `maxRecordBytes`, Append fails and the
// reader is spent (the connection must end: the peer is not speaking the protocol).
class RecordReader {
public:
    explicit RecordReader(size_t maxRecordBytes) : maxRecordBytes(maxRecordBytes) {}

    // False when a record grew past the limit.
    bool Append(std::string_view bytes);
    // Takes the next complete record, without its separator.
    bool Next(std::string& record);
    size_t PendingBytes() const { return buffer.size() - start; }
    bool Overflowed() const { return overflowed; }

private:
    size_t maxRecordBytes;
    std::string buffer;
    size_t start = 0;
    size_t scanned = 0;
    bool overflowed = false;
};

}  // namespace Korvel::Platform::Hub::Wire
