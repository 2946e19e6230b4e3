/*
 * Holds the error codes as compile-time text, grouped in nested structs by their leading digits.
 * The codes are strings, so they are compared as text and not as numbers. The list at the end
 * repeats them as literals instead of naming the constants: a code added or changed in a struct
 * must be changed there by hand too, or code that walks the list will not see it.
 */
#pragma once

#include <string_view>

namespace Korvel::Hushling::ErrorMessage {

// Every error code the player can see: seven digits, the module (first three; its first digit the group) and the
// code within it (last four).
struct ErrorCodes {
    // Module 999 is used by none of the structs below, so this value cannot collide with a
    // specific code.
    static constexpr std::string_view Default = "9999999";

    // Module 100. The codes run from 0000 to 0007 without a gap: "1000004" is module 100, code
    // 0004.
    struct Network {
        static constexpr std::string_view Internet = "1000000";
        static constexpr std::string_view NetworkRequest = "1000001";
        static constexpr std::string_view FirebaseInitialize = "1000002";
        static constexpr std::string_view FirebaseConfig = "1000003";
        static constexpr std::string_view BackendConnection = "1000004";
        static constexpr std::string_view RequestGameData = "1000005";
        static constexpr std::string_view RequestLocalizationData = "1000006";
        static constexpr std::string_view ClientVersion = "1000007";
    };

    // Module 200 throughout; the hundreds of the code split it further. 01xx holds the Photon
    // names, 02xx rooms and matches, 03xx the score check, and 04xx the room's password and a room
    // not found. So "2000205" reads as module 200, code 0205, in the block for rooms and matches.
    struct RavoDuzaz {
        static constexpr std::string_view PhotonDisconnect = "2000101";
        static constexpr std::string_view PhotonConnect = "2000102";
        static constexpr std::string_view PhotonCreateRoom = "2000103";
        static constexpr std::string_view PhotonJoinRoom = "2000104";
        static constexpr std::string_view PhotonExceedMaxCcu = "2000105";
        static constexpr std::string_view BackendGetRoomList = "2000201";
        static constexpr std::string_view BackendCreateRoom = "2000202";
        static constexpr std::string_view BackendJoinRoom = "2000203";
        static constexpr std::string_view BackendLeaveRoom = "2000204";
        static constexpr std::string_view BackendMigrateHost = "2000205";
        static constexpr std::string_view BackendSyncAlive = "2000206";
        static constexpr std::string_view BackendStartMatch = "2000207";
        static constexpr std::string_view BackendEndMatch = "2000208";
        static constexpr std::string_view HostInMatch = "2000209";
        static constexpr std::string_view SufficientPlayerInMatch = "2000210";
        static constexpr std::string_view HostPause = "2000211";
        static constexpr std::string_view ClientPause = "2000212";
        static constexpr std::string_view DisconnectStartMatch = "2000213";
        // The numbers jump here from 0213 to 0230, and 0214 is declared further down. Look through
        // the whole struct, not just the line above, before taking a new number.
        static constexpr std::string_view MatchMakingTimeoutOrError = "2000230";
        // Two names for one code: the backend's refusal of a score and the client's own check share it.
        static constexpr std::string_view ScoreValidationException = "2000301";
        static constexpr std::string_view HostStartMatch = "2000214";
        // The list at the end holds this text once, at the place of ScoreValidationException. Code
        // that receives only the text cannot tell which of the two names was meant, and a table
        // keyed by code can have just one entry for both.
        static constexpr std::string_view ScoreValidation = "2000301";
        static constexpr std::string_view RoomPassword = "2000403";
        static constexpr std::string_view RoomNotFound = "2000404";
    };

    // Module 300. The last four digits mean nothing without the module: 0404 is a missing player
    // here, a missing room in "2000404" and FirebaseReloadDataException in "4000404". Always
    // compare the full seven digits.
    struct Player {
        static constexpr std::string_view PlayerNotFoundException = "3000404";
        static constexpr std::string_view SocialIdException = "3000001";
        static constexpr std::string_view InvalidNameException = "3000002";
        static constexpr std::string_view UpdateNameException = "3000003";
        static constexpr std::string_view LoginByAnotherClientException = "3000004";
    };

    // Module 400, again split by the hundreds: 01xx for FB, 02xx for Google, 03xx for Apple and
    // 04xx for Firebase. The last digits do not line up between these blocks: an account problem
    // is 0101 for FB, 0203 for Google and 0301 for Apple, so one provider's code cannot be worked
    // out from another's.
    struct Authentication {
        static constexpr std::string_view FBAccountProblemException = "4000101";
        static constexpr std::string_view FBSignInException = "4000102";
        static constexpr std::string_view GoogleSignInException = "4000201";
        static constexpr std::string_view GoogleSignInSilentlyException = "4000202";
        static constexpr std::string_view GoogleAccountProblemException = "4000203";
        static constexpr std::string_view AppleAccountProblemException = "4000301";
        static constexpr std::string_view AppleSignInException = "4000302";
        static constexpr std::string_view AppleQuickSingInException = "4000303";
        static constexpr std::string_view AppleQuickSignInCheckStatusException = "4000304";
        static constexpr std::string_view FirebaseSignInCanceledException = "4000401";
        static constexpr std::string_view FirebaseSignInException = "4000402";
        static constexpr std::string_view FirebaseValidateException = "4000403";
        static constexpr std::string_view FirebaseReloadDataException = "4000404";
        static constexpr std::string_view FirebaseDeleteUserException = "4000405";
        static constexpr std::string_view FirebaseLinkedWithCredentialException = "4000406";
        static constexpr std::string_view FirebaseUnlinkProviderException = "4000407";
        static constexpr std::string_view FirebaseUserExistException = "4000408";
        // From here the 05xx block covers looking up, registering and binding a player, as opposed
        // to the provider sign-ins above.
        static constexpr std::string_view PlayerExistException = "4000501";
        static constexpr std::string_view GetPlayerWithSocialException = "4000502";
        static constexpr std::string_view RegisterWithSocialException = "4000503";
        static constexpr std::string_view GetPlayerByIdException = "4000504";
        static constexpr std::string_view GuestBindSocialToBackendException = "4000505";
        // The 06xx and 07xx blocks hold one code each.
        static constexpr std::string_view AuthenUserDataException = "4000601";
        static constexpr std::string_view GuestSignInException = "4000701";
    };

    // Every code above, once each, in declaration order.
    static constexpr std::string_view kAll[] = {
        Default, "1000000", "1000001", "1000002", "1000003", "1000004", "1000005", "1000006", "1000007",
        "2000101", "2000102", "2000103", "2000104", "2000105", "2000201", "2000202", "2000203", "2000204",
        "2000205", "2000206", "2000207", "2000208", "2000209", "2000210", "2000211", "2000212", "2000213",
        "2000230", "2000301", "2000214", "2000403", "2000404", "3000404", "3000001", "3000002", "3000003",
        "3000004", "4000101", "4000102", "4000201", "4000202", "4000203", "4000301", "4000302", "4000303",
        "4000304", "4000401", "4000402", "4000403", "4000404", "4000405", "4000406", "4000407", "4000408",
        "4000501", "4000502", "4000503", "4000504", "4000505", "4000601", "4000701"};
};

}  // namespace Korvel::Hushling::ErrorMessage
