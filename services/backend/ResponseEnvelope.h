#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Services::Backend {

// Seven-digit error codes the backend answers with (the game's error table knows them).
namespace ErrorCodes {
inline constexpr std::string_view kDefault = "9999999";
inline constexpr std::string_view kNetworkRequest = "1000001";
inline constexpr std::string_view kClientVersion = "1000007";
inline constexpr std::string_view kGetRoomList = "2000201";
inline constexpr std::string_view kCreateRoom = "2000202";
inline constexpr std::string_view kJoinRoom = "2000203";
inline constexpr std::string_view kLeaveRoom = "2000204";
inline constexpr std::string_view kMigrateHost = "2000205";
inline constexpr std::string_view kSyncAlive = "2000206";
inline constexpr std::string_view kStartMatch = "2000207";
inline constexpr std::string_view kEndMatch = "2000208";
inline constexpr std::string_view kMatchMaking = "2000230";
inline constexpr std::string_view kScoreValidation = "2000301";
inline constexpr std::string_view kRoomPassword = "2000403";
inline constexpr std::string_view kRoomNotFound = "2000404";
inline constexpr std::string_view kPlayerNotFound = "3000404";
inline constexpr std::string_view kSocialId = "3000001";
inline constexpr std::string_view kInvalidName = "3000002";
inline constexpr std::string_view kUpdateName = "3000003";
inline constexpr std::string_view kPlayerExist = "4000501";
inline constexpr std::string_view kGetPlayerWithSocial = "4000502";
inline constexpr std::string_view kRegisterWithSocial = "4000503";
inline constexpr std::string_view kGetPlayerById = "4000504";
inline constexpr std::string_view kGuestBindSocial = "4000505";
}  // namespace ErrorCodes

class HeldReply;

// What a handler answers: an HTTP status and the envelope that goes out as the JSON body. A handler that can only
// answer later (a score report waiting for the other players' reports) sets `held` instead: the transport then
// hands the held reply where the answer goes and goes on serving, and the answer leaves when the handler gives it.
struct BackendReply {
    unsigned status = 200;
    nlohmann::ordered_json body;
    std::shared_ptr<HeldReply> held;
};

// An answer given later than its request was handled. Any thread may call either side; the answer goes out once.
// Dropped without an answer, it takes where the answer would go with it (a connection then ends unanswered).
class HeldReply {
public:
    using Deliver = std::function<void(BackendReply)>;

    // Where the answer goes: called with it once it is given, at once when it already is.
    void SendTo(Deliver deliver);
    // Gives the answer; only the first counts.
    void Give(BackendReply reply);
    bool Given() const;

private:
    mutable std::mutex mutex;
    std::optional<BackendReply> reply;
    Deliver deliver;
    bool sent = false;
};

// Sends `reply` to `deliver`, or hands `deliver` to the reply's held answer.
void DeliverReply(BackendReply reply, HeldReply::Deliver deliver);

// The envelope every answer of the backend carries, with its members in this order: "ClientId", "action",
// "server_time" (Unix milliseconds), "result", "supported_clients", "IsSuccess", "Error", "ErrorCode", then "Name"
// (the endpoint's name) and "Data" (its payload).
namespace Envelope {

// A processed request: status 200, IsSuccess true, Error and ErrorCode null.
BackendReply Success(std::string_view name, nlohmann::ordered_json data, int64_t serverTimeMillis);

// A refused request: IsSuccess false, the error text and code, Data null. `status` is the HTTP status: 200 when
// the request was understood and refused by the rules, 4xx when the request itself was wrong.
BackendReply Failure(unsigned status, std::string_view name, std::string_view errorCode, std::string_view error,
                     int64_t serverTimeMillis);

// The body text of a reply. Invalid UTF-8 that reached a text is replaced, never thrown.
std::string Serialize(const BackendReply& reply);

}  // namespace Envelope

}  // namespace Korvel::Services::Backend
