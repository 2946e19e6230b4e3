/*
 * Gives backend calls their own C++ types, so that a call's arguments and the type of its answer
 * are checked at compile time. The template argument decides what the answer's Data is parsed as
 * and what the callback receives; EndpointRequest does the sending and parsing. The classes add
 * only a constructor, with no state or overrides of their own. A caller makes a request, calls
 * RequestToBackend, and gets the result through the callback.
 */
#pragma once

#include <string>
#include <vector>

#include "game/backend/network/models/MatchModels.h"
#include "game/backend/network/models/PlayerModel.h"
#include "game/backend/network/models/TokenModel.h"
#include "game/backend/network/requests/BackendEndpointRequest.h"
#include "game/backend/userdata/EquipmentSocketTypeEnum.h"

// One class per backend endpoint. Constructors take the values of the endpoint's fields in order (never the
// connection id, which comes from the push hub), then the callback. Make them with std::make_shared.
namespace Korvel::Hushling::NetworkBackend {

// GET <base>/api/auth/verify-token-player, base from the caller.
class VerifyTokenBackendRequest final : public EndpointRequest<TokenModel> {
public:
    // The base is given without a trailing slash, since the address continues with "/api/".
    VerifyTokenBackendRequest(const std::string& baseUri, Callback callback);
};

// Guest registration with a player id made by the client.
class RegisterBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    RegisterBackendRequest(const std::string& id, Callback callback);
};

// Registers under a player id together with a social account. Like the guest registration it waits
// for the connection id, so it stays unsent until the hub has one.
class RegisterWithSocialBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    RegisterWithSocialBackendRequest(const std::string& id, const std::string& socialId, const std::string& social,
                                     Callback callback);
};

// The answer is read as a PlayerModel, not as a bool, so the callback has to judge existence from
// the answer it gets.
class CheckExistPlayerBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    CheckExistPlayerBackendRequest(const std::string& socialId, const std::string& social, Callback callback);
};

// Sends the same two fields as CheckExistPlayerBackendRequest to a different endpoint. Both wait
// for the connection id.
class GetPlayerBySocialBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    GetPlayerBySocialBackendRequest(const std::string& socialId, const std::string& social, Callback callback);
};

class GetPlayerByIdBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    GetPlayerByIdBackendRequest(const std::string& id, Callback callback);
};

// Behaves exactly like GetPlayerByIdBackendRequest, including the wait for the connection id. A
// change to one does not carry over to the other.
class GetPlayerByIdBackendRequestDebug final : public EndpointRequest<PlayerModel> {
public:
    GetPlayerByIdBackendRequestDebug(const std::string& id, Callback callback);
};

// Attaches a social account to the player with this id; unlike registration it does not wait for
// the connection id.
class BindSocialWithBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    BindSocialWithBackendRequest(const std::string& id, const std::string& socialId, const std::string& social,
                                 Callback callback);
};

class UpdatePlayerNameBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    UpdatePlayerNameBackendRequest(const std::string& id, const std::string& name, Callback callback);
};

// Tells the backend a player's connection id. It is the exception to the rule above: the caller
// passes the id, and the request does not ask the hub for one.
class UpdateSignalRBackendRequest final : public EndpointRequest<UntypedPayload> {
public:
    UpdateSignalRBackendRequest(const std::string& id, const std::string& connectionId, Callback callback);
};

// The payload is untyped, so whatever JSON value the backend puts into Data is accepted; callers
// look at success only.
class DeleteUserBackendRequest final : public EndpointRequest<UntypedPayload> {
public:
    DeleteUserBackendRequest(const std::string& id, Callback callback);
};

// Developer sample: registration with a name.
class RegisterPlayerBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    RegisterPlayerBackendRequest(const std::string& id, const std::string& name, Callback callback);
};

// Developer sample: GET <base>/api/player/get?id=<player id>.
class GetPlayerInfoBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    GetPlayerInfoBackendRequest(const std::string& id, Callback callback);
};

// The answer is the room as a RoomModel, the same type that joining, syncing and migrating return,
// so callers can handle all four alike.
class CreateRoomBackendRequest final : public EndpointRequest<RoomModel> {
public:
    CreateRoomBackendRequest(const std::string& playerId, const std::string& password, const std::string& mapId,
                             const std::string& characterId, Callback callback);
};

// The password is a plain string here, so a room without one is joined with "", and no error is
// logged, unlike in SyncAliveBackendRequest.
class JoinRoomBackendRequest final : public EndpointRequest<RoomModel> {
public:
    JoinRoomBackendRequest(const std::string& playerId, const std::string& roomId, const std::string& password,
                           Callback callback);
};

class LeaveRoomBackendRequest final : public EndpointRequest<UntypedPayload> {
public:
    LeaveRoomBackendRequest(const std::string& playerId, const std::string& roomId, Callback callback);
};

// Takes the same two values as LeaveRoomBackendRequest but posts to "delete" instead of "leave";
// the types keep the two calls apart.
class DeleteRoomBackendRequest final : public EndpointRequest<UntypedPayload> {
public:
    DeleteRoomBackendRequest(const std::string& hostPlayerId, const std::string& roomId, Callback callback);
};

// A room without a password sends "" (and logs an error).
class SyncAliveBackendRequest final : public EndpointRequest<RoomModel> {
public:
    SyncAliveBackendRequest(const std::vector<std::string>& playerIds, const std::string& hostPlayerId,
                            const std::string& hostName, const std::string& roomId, const std::string& characterId,
                            const std::string& mapId, const std::optional<std::string>& password,
                            bool isMatchStarted, Callback callback);
};

// The player id is sent as "PlayerId", not as "HostId", the name SyncAliveBackendRequest uses for
// the host.
class MigrateHostBackendRequest final : public EndpointRequest<RoomModel> {
public:
    MigrateHostBackendRequest(const std::string& playerId, const std::string& roomId, const std::string& characterId,
                              Callback callback);
};

// Data must be a JSON array, since it is read as a vector of rooms; an empty array gives an empty
// vector.
class GetRoomListBackendRequest final : public EndpointRequest<std::vector<RoomModel>> {
public:
    GetRoomListBackendRequest(int masterLevel, int howMany, Callback callback);
};

// Answers a MatchModel. Construction also writes the three ids to the debug log.
class StartMatchBackendRequest final : public EndpointRequest<MatchModel> {
public:
    StartMatchBackendRequest(const std::string& playerId, const std::string& roomId, const std::string& ravoduzazId,
                             Callback callback);
};

// Shares its address with EndMatchBackendRequest, but sends the whole score as one serialized
// field and reads a MatchResultResponseModel. The chosen class thus decides both the form and the
// parsing.
class SendScoreForValidationBackendRequest final : public EndpointRequest<MatchResultResponseModel> {
public:
    SendScoreForValidationBackendRequest(const std::string& playerId, const ScoreForValidation& score,
                                         Callback callback);
};

// The variant with separate result fields; its answer is read as a PlayerModel.
class EndMatchBackendRequest final : public EndpointRequest<PlayerModel> {
public:
    EndMatchBackendRequest(const std::string& playerId, bool hasWon, int score, const std::string& matchId,
                           Callback callback);
};

class RerollHidingObjectBackendRequest final : public EndpointRequest<RerollResultModel> {
public:
    RerollHidingObjectBackendRequest(const std::string& playerId, const std::string& matchId,
                                     const std::string& ravoduzazId, Callback callback);
};

// Returns the same model as the two equip requests below, so one handler can serve reading and
// changing.
class GetEquipmentBackendRequest final : public EndpointRequest<EquipEquipmentModel> {
public:
    GetEquipmentBackendRequest(const std::string& playerId, Callback callback);
};

class EquipEquipmentBackendRequest final : public EndpointRequest<EquipEquipmentModel> {
public:
    EquipEquipmentBackendRequest(const std::string& playerId, const std::string& presetNumber,
                                 EquipmentSocketTypeEnum socket, const std::string& id, Callback callback);
};

// Changes several sockets and the favorites in one call. Both numbers are passed as text, and the
// sockets are converted to numbers in the constructor.
class EquipMultipleEquipmentBackendRequest final : public EndpointRequest<EquipEquipmentModel> {
public:
    EquipMultipleEquipmentBackendRequest(const std::string& playerId, const std::string& presetNumber,
                                         const std::vector<EquipmentSocketTypeEnum>& sockets,
                                         const std::vector<std::string>& ids, const std::string& favoriteNumber,
                                         const std::vector<std::string>& favoriteIds, Callback callback);
};

// The loot box id comes before the player id. Both are strings, so swapping them compiles without
// complaint.
class OpenLootBoxBackendRequest final : public EndpointRequest<LootBoxResultModel> {
public:
    OpenLootBoxBackendRequest(const std::string& lootBoxId, const std::string& playerId, Callback callback);
};

}  // namespace Korvel::Hushling::NetworkBackend

namespace Korvel::Hushling::NetworkRequest {

// A finished tutorial's checkpoints, sent as one JSON array text.
class UpdateTutorialBackendRequest final
    : public NetworkBackend::EndpointRequest<NetworkBackend::UntypedPayload> {
public:
    // The group id is a separate field, and an empty list of checkpoints is still sent, as an
    // empty JSON array.
    UpdateTutorialBackendRequest(const std::string& playerId, const std::string& groupId,
                                 const std::vector<std::string>& checkpointIds, Callback callback);
};

}  // namespace Korvel::Hushling::NetworkRequest
