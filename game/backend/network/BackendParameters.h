/*
 * Gives request builders the exact text of wire names, plus a few fixed values, as compile-time
 * constants. GAME_PASSWORD() is the exception: it is a function because its value comes from the
 * running client's settings and can change between calls. Constants with equal text stay separate,
 * so one endpoint's name can change without touching another's.
 */
#pragma once

#include <string>
#include <string_view>

namespace Korvel::Generic::NetworkBackend {

// Names of the form fields, query arguments and headers the backend requests send, case-sensitive and sent as
// written. Several share a value: "Id" names a different thing per endpoint.
struct BackendParameters {
    static constexpr std::string_view REGISTER_ID = "Id";
    static constexpr std::string_view REGISTER_NAME = "Name";
    static constexpr std::string_view BIND_SOCIAL_ID = "Id";
    static constexpr std::string_view SIGNALR_CONNECTION_ID = "ConnectionId";
    static constexpr std::string_view ROOM_PLAYER_ID = "PlayerId";
    // Has the same text as TOKEN_PASSWORD but belongs to rooms; the deployment's access password
    // goes under the token name.
    static constexpr std::string_view ROOM_PASSWORD = "Password";
    static constexpr std::string_view ROOM_ID = "Id";
    static constexpr std::string_view ROOM_CHARACTER_ID = "CharacterId";
    static constexpr std::string_view ROOM_MAP_ID = "MapId";
    static constexpr std::string_view ROOM_PLAYER_IDS = "PlayerIds";
    static constexpr std::string_view ROOM_HOST_ID = "HostId";
    static constexpr std::string_view ROOM_HOST_PLAYER_NAME = "HostName";
    static constexpr std::string_view ROOM_IS_MATCH_STARTED = "IsMatchStarted";
    static constexpr std::string_view ROOM_MASTER_LEVEL = "MasterLevel";
    // Only the first letter is a capital; writing it as "HowMany" would make a different name,
    // since names are matched by case.
    static constexpr std::string_view ROOM_HOW_MANY = "Howmany";
    static constexpr std::string_view MATCH_PLAYER_ID = "PlayerId";
    static constexpr std::string_view MATCH_ROOM_ID = "RoomId";
    static constexpr std::string_view MATCH_HAS_WON = "HasWon";
    static constexpr std::string_view MATCH_SCORE = "Score";
    static constexpr std::string_view MATCH_ID = "Id";
    static constexpr std::string_view MATCH_RAVODUZAZ_ID = "RavoduzazId";
    static constexpr std::string_view UPDATE_SIGNALR_PLAYER_ID = "Id";
    static constexpr std::string_view LOOTBOX_ID = "Id";
    static constexpr std::string_view LOOTBOX_PLAYER_ID = "PlayerId";
    static constexpr std::string_view SOCIAL_ID = "SocialId";
    static constexpr std::string_view SOCIAL = "Social";
    static constexpr std::string_view PLAYER_ID = "PlayerId";
    // EventResponseModel reads its payload under the same text, but spells it as its own literal:
    // changing this constant leaves the reading side as it was.
    static constexpr std::string_view DATA = "Data";
    static constexpr std::string_view AUTHENTICATION_HEADER = "Authorization";
    // The trailing space is part of the value, so the token can be appended directly: "Bearer "
    // followed by "abc" gives "Bearer abc".
    static constexpr std::string_view AUTHENTICATION_BEARER = "Bearer ";
    // This and GAME_USERNAME are values to send, while the TOKEN_ constants below are field names;
    // swapping the two kinds still compiles.
    static constexpr std::string_view GAME_CREDENTIAL = "Peekaroo";
    static constexpr std::string_view GAME_USERNAME = "Peekaroo";
    static constexpr std::string_view TOKEN_CREDENTIAL = "Credential";
    static constexpr std::string_view TOKEN_USERNAME = "Username";
    static constexpr std::string_view TOKEN_PASSWORD = "Password";
    static constexpr std::string_view DELETE_PLAYER_ID = "Id";
    static constexpr std::string_view REROLL_MATCH_ID = "MatchId";
    static constexpr std::string_view EQUIPMENT_PLAYER_ID = "PlayerId";
    // The text ends in "Str" although the constant's name does not, and so does
    // EQUIPMENT_FAVORITE_NUMBER; take the field name from the value, not from the identifier.
    static constexpr std::string_view EQUIPMENT_PRESET_NUMBER = "PresetNumberStr";
    static constexpr std::string_view EQUIPMENT_SOCKET_TYPE = "SocketType";
    static constexpr std::string_view EQUIPMENT_ID = "Id";
    static constexpr std::string_view EQUIPMENT_SOCKET_TYPES = "SocketTypes";
    static constexpr std::string_view EQUIPMENT_IDS = "Ids";
    static constexpr std::string_view EQUIPMENT_FAVORITE_NUMBER = "FavoriteNumberStr";
    static constexpr std::string_view EQUIPMENT_FAVORITE_IDS = "FavoriteIds";
    static constexpr std::string_view TUTORIAL_ID = "GroupId";
    static constexpr std::string_view TUTORIAL_CHECKPOINTS = "Ids";

    // The deployment's access password of the token request: a setting of the client, not a constant of the
    // source (see BackendAccessSettings). A secret: never logged.
    static const std::string& GAME_PASSWORD();
};

}  // namespace Korvel::Generic::NetworkBackend
