/*
 * Feeds published events and properties straight back into the base controller's processing, with
 * no network between. Content is first serialised to text, then handed to ProcessEvent or
 * ProcessProperty under an origin that differs only in its channel. Both property setters share
 * ApplyProperties. Room queries, leaving and disconnecting only log an error.
 */
#include "game/match/mode/SinglePlayerModeController.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/match/protocol/BaseGameModeActionData.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::GameMode {

namespace {
void ReportNotAvailable(const char* operation) {
    Utilities::DebugLogHelper::LogError(std::string(operation) + " is not available in single-player mode",
                                        Utilities::LogChannel::Development);
}
ActionOrigin Local(ActionOrigin::Channel channel) {
    return ActionOrigin{channel, 0, true};
}
}  // namespace

float SinglePlayerModeController::GameTime() const {
    return Engine::Time::time();
}

bool SinglePlayerModeController::BroadcastEvent(std::uint8_t code, const BaseGameModeActionData* content) {
    bool ok = true;
    // Two results come back: the optional text and `ok`. Only `ok` decides failure, so an empty
    // optional with `ok` still true goes on to ProcessEvent.
    std::optional<std::string> text = SerializeContent(content, ok);
    // False means that nothing was processed.
    if (!ok)
        return false;
    ProcessEvent(code, text, Local(ActionOrigin::Channel::Event));
    return true;
}

void SinglePlayerModeController::SetPlayerProperties(const ActionProperties& properties) {
    ApplyProperties(properties, ActionOrigin::Channel::PlayerProperty);
}

void SinglePlayerModeController::SetRoomProperties(const ActionProperties& properties) {
    ApplyProperties(properties, ActionOrigin::Channel::RoomProperty);
}

void SinglePlayerModeController::ApplyProperties(const ActionProperties& properties, ActionOrigin::Channel channel) {
    // Each entry is applied before the next is made, as a room would deliver them one after the other; an entry
    // may publish again from inside its apply.
    for (const auto& [key, record] : properties) {
        // A one-entry set delays serialisation: with entries A and B, A is serialised and
        // processed before B is serialised. `properties` is held by reference throughout, so an
        // apply must not modify it.
        ActionProperties one;
        one.Set(key, record);
        for (auto& [name, value] : SerializeProperties(one))
            ProcessProperty(name, value, Local(channel));
    }
}

std::optional<PropertyValue> SinglePlayerModeController::GetPlayerProperty(const std::string&) const {
    // Callers get the same empty answer for every key; only the log shows that the query is
    // unsupported.
    ReportNotAvailable("GetPlayerProperty");
    return std::nullopt;
}

std::optional<PropertyValue> SinglePlayerModeController::GetRoomProperty(const std::string&) const {
    ReportNotAvailable("GetRoomProperty");
    return std::nullopt;
}

bool SinglePlayerModeController::LeaveRoom() {
    ReportNotAvailable("LeaveRoom");
    return false;
}

void SinglePlayerModeController::Disconnect() {
    ReportNotAvailable("Disconnect");
}

}  // namespace Korvel::Hushling::GameMode
