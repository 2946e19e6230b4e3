#pragma once

#include "game/match/mode/BasePlayerModeController.h"

namespace Korvel::Hushling::GameMode {

// The mode handler of the single-player modes: a published record is turned into its JSON text and applied at
// once, inside the publishing call, re-entrantly (a state change published from a state's entry is applied
// inside that entry), exactly as a received one would be. There is no room: the barrier's check passes at once,
// the room queries answer none and leaving or disconnecting does nothing. Its events are never raised.
class SinglePlayerModeController final : public BasePlayerModeController {
public:
    using BasePlayerModeController::BasePlayerModeController;

    float GameTime() const override;
    bool BroadcastEvent(std::uint8_t code, const BaseGameModeActionData* content) override;
    void SetPlayerProperties(const ActionProperties& properties) override;
    void SetRoomProperties(const ActionProperties& properties) override;
    // Not available in single player: logged, none / false / nothing.
    std::optional<PropertyValue> GetPlayerProperty(const std::string& key) const override;
    std::optional<PropertyValue> GetRoomProperty(const std::string& key) const override;
    bool LeaveRoom() override;
    void Disconnect() override;

protected:
    std::vector<PlayerRecord> ReadPlayerRecords(const std::string&) const override { return {}; }

private:
    void ApplyProperties(const ActionProperties& properties, ActionOrigin::Channel channel);
};

}  // namespace Korvel::Hushling::GameMode
