/*
 * Gives disconnect causes and error codes their printable names, and tells which codes count as
 * failures. All three functions are switches that list each enumerator and have no default, so a
 * compiler can warn when a new one is added but not handled here. The return after each switch
 * catches numbers that match no enumerator.
 */
#include "platform/rooms/wire/WireTypes.h"

namespace Korvel::Platform::Rooms {

const char* ToString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "None";
        case DisconnectCause::DisconnectByClient:
            return "DisconnectByClient";
        case DisconnectCause::ClientTimeout:
            return "ClientTimeout";
        case DisconnectCause::ServerTimeout:
            return "ServerTimeout";
        case DisconnectCause::DisconnectByServer:
            return "DisconnectByServer";
        case DisconnectCause::ExceptionOnConnect:
            return "ExceptionOnConnect";
        case DisconnectCause::Exception:
            return "Exception";
        case DisconnectCause::InvalidAppId:
            return "InvalidAppId";
        case DisconnectCause::MaxCcuReached:
            return "MaxCcuReached";
    }
    // Reached when the value was cast from a number outside the enum, such as 9, one past
    // kLastDisconnectCause.
    return "Unknown";
}

const char* ToString(ErrorCode code) {
    switch (code) {
        case ErrorCode::Ok:
            return "Ok";
        case ErrorCode::InvalidRequest:
            return "InvalidRequest";
        case ErrorCode::NotAllowedInState:
            return "NotAllowedInState";
        case ErrorCode::NotAuthorised:
            return "NotAuthorised";
        case ErrorCode::PlayerMissing:
            return "PlayerMissing";
        case ErrorCode::ViewMissing:
            return "ViewMissing";
        case ErrorCode::RoomMissing:
            return "RoomMissing";
        case ErrorCode::RoomClosed:
            return "RoomClosed";
        case ErrorCode::RoomFull:
            return "RoomFull";
        case ErrorCode::RoomExists:
            return "RoomExists";
        case ErrorCode::UserAlreadyJoined:
            return "UserAlreadyJoined";
    }
    return "Unknown";
}

// Naming the codes, rather than testing for anything but Ok, makes this a membership check too: a
// number such as 7 cast to ErrorCode is no listed code and gives false. A new failure code must be
// added here as well as to ToString.
bool IsFailure(ErrorCode code) {
    switch (code) {
        case ErrorCode::Ok:
            return false;
        case ErrorCode::InvalidRequest:
        case ErrorCode::NotAllowedInState:
        case ErrorCode::NotAuthorised:
        case ErrorCode::PlayerMissing:
        case ErrorCode::ViewMissing:
        case ErrorCode::RoomMissing:
        case ErrorCode::RoomClosed:
        case ErrorCode::RoomFull:
        case ErrorCode::RoomExists:
        case ErrorCode::UserAlreadyJoined:
            return true;
    }
    return false;
}

}  // namespace Korvel::Platform::Rooms
