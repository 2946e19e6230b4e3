/*
 * Turns the arguments of each constructor into the named fields of one backend endpoint and hands
 * them, with a constant spec, to EndpointRequest. The spec settles path, HTTP method and whether
 * the push hub's connection id is needed; the base class stores address and fields and makes the
 * HTTP request from them later, in CreateRequest. Constructing a request therefore sends nothing:
 * the caller still has to call RequestToBackend. Apart from the token check, which gets its base
 * address from the caller, the address is taken from the manager during construction, so a later
 * change of base does not reach an existing request.
 */
#include "game/backend/network/requests/BackendRequests.h"

#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::NetworkBackend {

using Platform::Http::HttpMethod;
using Utilities::DebugLogHelper;

namespace {
constexpr HttpMethod Get = HttpMethod::Get;
constexpr HttpMethod Post = HttpMethod::Post;

// A row holds controller, last path segment, method and the connection-id flag, which is false
// when left out. For example kCreateRoom becomes <base>/api/Room/create as a POST. The string
// views point at literals, so a spec copied into a request stays valid for as long as the request
// lives.
constexpr EndpointSpec kVerifyToken{"auth", "verify-token-player", Get};
// This row and the four after it set the flag, so their requests depend on the manager having a
// connection-id source. The constructors using them must not add a "ConnectionId" field, or it
// would be sent twice.
constexpr EndpointSpec kRegister{"Player", "register", Post, true};
constexpr EndpointSpec kRegisterWithSocial{"Player", "register_with_social", Post, true};
constexpr EndpointSpec kExistWithSocial{"Player", "exist_with_social", Get, true};
constexpr EndpointSpec kGetBySocial{"Player", "get_by_social", Get, true};
constexpr EndpointSpec kGetPlayer{"Player", "get", Get, true};
constexpr EndpointSpec kBindSocial{"Player", "bind_social", Post};
constexpr EndpointSpec kUpdateName{"Player", "update_name", Post};
constexpr EndpointSpec kUpdateSignalR{"Player", "update_signalr", Post};
constexpr EndpointSpec kDeletePlayer{"Player", "delete", Post};
// Same path as kRegister but without the flag, so this registration is sent without waiting for
// the hub.
constexpr EndpointSpec kRegisterPlayer{"Player", "register", Post};
// The lower-case controller goes into the path as written: <base>/api/player/get here,
// <base>/api/Player/get for kGetPlayer, which also waits for the connection id.
constexpr EndpointSpec kPlayerInfo{"player", "get", Get};
constexpr EndpointSpec kCreateRoom{"Room", "create", Post};
constexpr EndpointSpec kJoinRoom{"Room", "join", Post};
constexpr EndpointSpec kLeaveRoom{"Room", "leave", Post};
constexpr EndpointSpec kDeleteRoom{"Room", "delete", Post};
constexpr EndpointSpec kSyncAlive{"Room", "sync_alive", Post};
constexpr EndpointSpec kMigrateHost{"Room", "migrate", Post};
constexpr EndpointSpec kRoomList{"Room", "list", Get};
constexpr EndpointSpec kStartMatch{"Match", "start", Post};
// Shared by SendScoreForValidationBackendRequest and EndMatchBackendRequest, which send different
// fields to it; changing this row changes both.
constexpr EndpointSpec kEndMatch{"Match", "end", Post};
constexpr EndpointSpec kReroll{"Reroll", "hiding_object", Post};
constexpr EndpointSpec kGetEquipment{"Equipment", "get", Get};
constexpr EndpointSpec kEquip{"Equipment", "equip", Post};
constexpr EndpointSpec kEquipMultiple{"Equipment", "equip_multiple", Post};
constexpr EndpointSpec kOpenLootBox{"LootBox", "open", Post};
// The last segment starts with a capital here, unlike in the other rows, and is copied into the
// address unchanged.
constexpr EndpointSpec kUpdateTutorial{"Tutorial", "Update", Post};

// The enum's underlying number as decimal text, so an enumerator with value 2 is sent as "2".
// Renumbering the enum would change what the backend receives.
std::string SocketNumber(EquipmentSocketTypeEnum socket) {
    return std::to_string(static_cast<int>(socket));
}

// UTF-16 code units of UTF-8 text, two bytes each.
size_t Utf16Bytes(const std::string& text) {
    // Only lead bytes are counted, so the text needs no decoding. "é" is C3 A9: one unit, 2 bytes.
    // An emoji such as F0 9F 98 80 is two units, 4 bytes. Empty text gives 0.
    size_t units = 0;
    // The bytes must be unsigned: where plain char is signed, a byte such as F0 would be negative
    // and the comparison with 0xF0 would fail.
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a character whose lead byte has already been
        // counted.
        if ((c & 0xC0) == 0x80)
            continue;
        // A lead byte from F0 up starts a four-byte character, which lies above U+FFFF and takes a
        // surrogate pair in UTF-16.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units * 2;
}
}  // namespace

// Uses the constructor that takes a finished address, so the manager's base is not consulted. The
// field list is empty and the GET has no query.
VerifyTokenBackendRequest::VerifyTokenBackendRequest(const std::string& baseUri, Callback callback)
    : EndpointRequest(kVerifyToken, Address(baseUri, kVerifyToken), {}, std::move(callback)) {}

RegisterBackendRequest::RegisterBackendRequest(const std::string& id, Callback callback)
    : EndpointRequest(kRegister, {{"Id", id}}, std::move(callback)) {}

RegisterWithSocialBackendRequest::RegisterWithSocialBackendRequest(const std::string& id, const std::string& socialId,
                                                                   const std::string& social, Callback callback)
    : EndpointRequest(kRegisterWithSocial, {{"Id", id}, {"SocialId", socialId}, {"Social", social}},
                      std::move(callback)) {}

// Both values travel in the query, percent-encoded by the base class, so a social id containing
// "&" or "=" cannot split into further fields.
CheckExistPlayerBackendRequest::CheckExistPlayerBackendRequest(const std::string& socialId, const std::string& social,
                                                               Callback callback)
    : EndpointRequest(kExistWithSocial, {{"SocialId", socialId}, {"Social", social}}, std::move(callback)) {}

GetPlayerBySocialBackendRequest::GetPlayerBySocialBackendRequest(const std::string& socialId,
                                                                 const std::string& social, Callback callback)
    : EndpointRequest(kGetBySocial, {{"SocialId", socialId}, {"Social", social}}, std::move(callback)) {}

GetPlayerByIdBackendRequest::GetPlayerByIdBackendRequest(const std::string& id, Callback callback)
    : EndpointRequest(kGetPlayer, {{"Id", id}}, std::move(callback)) {}

// Sends the same spec and field as GetPlayerByIdBackendRequest; only the type differs.
GetPlayerByIdBackendRequestDebug::GetPlayerByIdBackendRequestDebug(const std::string& id, Callback callback)
    : EndpointRequest(kGetPlayer, {{"Id", id}}, std::move(callback)) {}

BindSocialWithBackendRequest::BindSocialWithBackendRequest(const std::string& id, const std::string& socialId,
                                                           const std::string& social, Callback callback)
    : EndpointRequest(kBindSocial, {{"Id", id}, {"SocialId", socialId}, {"Social", social}}, std::move(callback)) {}

UpdatePlayerNameBackendRequest::UpdatePlayerNameBackendRequest(const std::string& id, const std::string& name,
                                                               Callback callback)
    : EndpointRequest(kUpdateName, {{"Id", id}, {"Name", name}}, std::move(callback)) {}

// Here the connection id is an ordinary field supplied by the caller, and kUpdateSignalR leaves
// the flag off. Setting the flag would make the base class append a second "ConnectionId".
UpdateSignalRBackendRequest::UpdateSignalRBackendRequest(const std::string& id, const std::string& connectionId,
                                                         Callback callback)
    : EndpointRequest(kUpdateSignalR, {{"Id", id}, {"ConnectionId", connectionId}}, std::move(callback)) {}

DeleteUserBackendRequest::DeleteUserBackendRequest(const std::string& id, Callback callback)
    : EndpointRequest(kDeletePlayer, {{"Id", id}}, std::move(callback)) {}

RegisterPlayerBackendRequest::RegisterPlayerBackendRequest(const std::string& id, const std::string& name,
                                                           Callback callback)
    : EndpointRequest(kRegisterPlayer, {{"Id", id}, {"Name", name}}, std::move(callback)) {}

// The field name is the lower-case "id", while the other requests use "Id".
GetPlayerInfoBackendRequest::GetPlayerInfoBackendRequest(const std::string& id, Callback callback)
    : EndpointRequest(kPlayerInfo, {{"id", id}}, std::move(callback)) {}

CreateRoomBackendRequest::CreateRoomBackendRequest(const std::string& playerId, const std::string& password,
                                                   const std::string& mapId, const std::string& characterId,
                                                   Callback callback)
    : EndpointRequest(
          kCreateRoom,
          {{"PlayerId", playerId}, {"Password", password}, {"MapId", mapId}, {"CharacterId", characterId}},
          std::move(callback)) {}

// The room id is sent as plain "Id", as in the leave, delete, sync and migrate requests;
// StartMatchBackendRequest names it "RoomId" instead.
JoinRoomBackendRequest::JoinRoomBackendRequest(const std::string& playerId, const std::string& roomId,
                                               const std::string& password, Callback callback)
    : EndpointRequest(kJoinRoom, {{"PlayerId", playerId}, {"Id", roomId}, {"Password", password}},
                      std::move(callback)) {}

LeaveRoomBackendRequest::LeaveRoomBackendRequest(const std::string& playerId, const std::string& roomId,
                                                 Callback callback)
    : EndpointRequest(kLeaveRoom, {{"PlayerId", playerId}, {"Id", roomId}}, std::move(callback)) {}

// The host's id goes out under the common name "PlayerId"; nothing here checks that this player is
// the host.
DeleteRoomBackendRequest::DeleteRoomBackendRequest(const std::string& hostPlayerId, const std::string& roomId,
                                                   Callback callback)
    : EndpointRequest(kDeleteRoom, {{"PlayerId", hostPlayerId}, {"Id", roomId}}, std::move(callback)) {}

namespace {
// Runs while the field list is being built, so a missing password is logged at construction, not
// at sending. A password that is present but empty passes through without a log line.
std::string SyncAlivePassword(const std::optional<std::string>& password) {
    if (password)
        return *password;
    DebugLogHelper::LogError("SyncAliveBackendRequest: password cannot be null.");
    return {};
}
}  // namespace

// The fields do not follow the parameter order: "Id" is second on the wire, while roomId is the
// fourth parameter. Several neighbouring parameters are strings, so swapped arguments still
// compile. The joined player ids can push the form over the multipart limit: eight ids of 36
// characters already make 288, more than 256.
SyncAliveBackendRequest::SyncAliveBackendRequest(const std::vector<std::string>& playerIds,
                                                 const std::string& hostPlayerId, const std::string& hostName,
                                                 const std::string& roomId, const std::string& characterId,
                                                 const std::string& mapId, const std::optional<std::string>& password,
                                                 bool isMatchStarted, Callback callback)
    : EndpointRequest(kSyncAlive,
                      {{"PlayerIds", Encode::Join(playerIds)},
                       {"Id", roomId},
                       {"HostId", hostPlayerId},
                       {"HostName", hostName},
                       {"CharacterId", characterId},
                       {"MapId", mapId},
                       {"Password", SyncAlivePassword(password)},
                       {"IsMatchStarted", Encode::Bool(isMatchStarted)}},
                      std::move(callback)) {}

MigrateHostBackendRequest::MigrateHostBackendRequest(const std::string& playerId, const std::string& roomId,
                                                     const std::string& characterId, Callback callback)
    : EndpointRequest(kMigrateHost, {{"PlayerId", playerId}, {"Id", roomId}, {"CharacterId", characterId}},
                      std::move(callback)) {}

// The numbers become decimal text in the query, so level 3 and count 20 give
// "?MasterLevel=3&Howmany=20". The spelling "Howmany" is part of the request. No range is checked
// here.
GetRoomListBackendRequest::GetRoomListBackendRequest(int masterLevel, int howMany, Callback callback)
    : EndpointRequest(kRoomList, {{"MasterLevel", Encode::Int(masterLevel)}, {"Howmany", Encode::Int(howMany)}},
                      std::move(callback)) {}

StartMatchBackendRequest::StartMatchBackendRequest(const std::string& playerId, const std::string& roomId,
                                                   const std::string& ravoduzazId, Callback callback)
    : EndpointRequest(kStartMatch, {{"PlayerId", playerId}, {"RoomId", roomId}, {"RavoduzazId", ravoduzazId}},
                      std::move(callback)) {
    // The parameters are const references that were copied into the fields, so they can still be
    // read after the base constructor has run.
    DebugLogHelper::Log("StartMatchBackendRequest: " + playerId + " " + roomId + " " + ravoduzazId);
}

// The score is serialized once, during construction; later changes to the caller's object do not
// reach the request.
SendScoreForValidationBackendRequest::SendScoreForValidationBackendRequest(const std::string& playerId,
                                                                           const ScoreForValidation& score,
                                                                           Callback callback)
    : EndpointRequest(kEndMatch, {{"PlayerId", playerId}, {"Data", score.Serialize()}}, std::move(callback)) {
    // Reads the stored text back instead of serializing again. This relies on "Data" being the
    // last field: a field added after it would be measured in its place. The figure is the UTF-16
    // size, so plain ASCII text of 100 characters is logged as 200.
    DebugLogHelper::Log("Data string for score validation byte count: " +
                        std::to_string(Utf16Bytes(FieldsInOrder().back().value)));
}

// Posts to the same address as the score validation but with the result in separate fields. A win
// with 150 points gives HasWon "True" and Score "150"; the match id is sent as "Id".
EndMatchBackendRequest::EndMatchBackendRequest(const std::string& playerId, bool hasWon, int score,
                                               const std::string& matchId, Callback callback)
    : EndpointRequest(
          kEndMatch,
          {{"PlayerId", playerId}, {"HasWon", Encode::Bool(hasWon)}, {"Score", Encode::Int(score)}, {"Id", matchId}},
          std::move(callback)) {}

// The match id is called "MatchId" here, whereas EndMatchBackendRequest sends it as "Id".
RerollHidingObjectBackendRequest::RerollHidingObjectBackendRequest(const std::string& playerId,
                                                                   const std::string& matchId,
                                                                   const std::string& ravoduzazId, Callback callback)
    : EndpointRequest(kReroll, {{"PlayerId", playerId}, {"MatchId", matchId}, {"RavoduzazId", ravoduzazId}},
                      std::move(callback)) {}

GetEquipmentBackendRequest::GetEquipmentBackendRequest(const std::string& playerId, Callback callback)
    : EndpointRequest(kGetEquipment, {{"PlayerId", playerId}}, std::move(callback)) {}

// The preset number is already text and is sent unchanged; only the socket needs converting.
EquipEquipmentBackendRequest::EquipEquipmentBackendRequest(const std::string& playerId,
                                                           const std::string& presetNumber,
                                                           EquipmentSocketTypeEnum socket, const std::string& id,
                                                           Callback callback)
    : EndpointRequest(
          kEquip,
          {{"PlayerId", playerId}, {"PresetNumberStr", presetNumber}, {"SocketType", SocketNumber(socket)}, {"Id", id}},
          std::move(callback)) {}

EquipMultipleEquipmentBackendRequest::EquipMultipleEquipmentBackendRequest(
    const std::string& playerId, const std::string& presetNumber, const std::vector<EquipmentSocketTypeEnum>& sockets,
    const std::vector<std::string>& ids, const std::string& favoriteNumber, const std::vector<std::string>& favoriteIds,
    Callback callback)
    : EndpointRequest(kEquipMultiple,
                      {{"PlayerId", playerId},
                       {"PresetNumberStr", presetNumber},
                       {"SocketTypes",
                        [&] {
                            // The lambda is called on the spot, inside the field list, so
                            // capturing by reference is fine: sockets outlives it. Sockets
                            // numbered 1 and 3 become the strings "1" and "3", which are then
                            // joined by the same helper as the ids.
                            std::vector<std::string> numbers;
                            for (auto socket : sockets)
                                numbers.push_back(SocketNumber(socket));
                            // Order and duplicates are kept. "SocketTypes" and "Ids" go out as two
                            // separate lists, each in the order of its vector.
                            return Encode::Join(numbers);
                        }()},
                       {"Ids", Encode::Join(ids)},
                       {"FavoriteNumberStr", favoriteNumber},
                       {"FavoriteIds", Encode::Join(favoriteIds)}},
                      std::move(callback)) {}

// The loot box comes first, both as parameter and as field, and takes the name "Id"; the player
// comes second, unlike in most constructors here.
OpenLootBoxBackendRequest::OpenLootBoxBackendRequest(const std::string& lootBoxId, const std::string& playerId,
                                                     Callback callback)
    : EndpointRequest(kOpenLootBox, {{"Id", lootBoxId}, {"PlayerId", playerId}}, std::move(callback)) {}

}  // namespace Korvel::Hushling::NetworkBackend

namespace Korvel::Hushling::NetworkRequest {

// Unlike the joined lists above, the ids are sent as JSON text: "a" and "b" become an array of two
// strings within the single field "Ids". The spec is reachable from this namespace because both
// blocks belong to the same translation unit.
UpdateTutorialBackendRequest::UpdateTutorialBackendRequest(const std::string& playerId, const std::string& groupId,
                                                           const std::vector<std::string>& checkpointIds,
                                                           Callback callback)
    : EndpointRequest(NetworkBackend::kUpdateTutorial,
                      {{"PlayerId", playerId}, {"GroupId", groupId}, {"Ids", NetworkBackend::Encode::JsonArray(checkpointIds)}},
                      std::move(callback)) {}

}  // namespace Korvel::Hushling::NetworkRequest
