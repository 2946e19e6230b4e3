#pragma once

#include "game/match/mode/BaseGameModeAction.h"

namespace Korvel::Hushling::GameMode {

// The gameplay records: the four master room properties and events 2 and 3, each handed to its event of
// GameModeActionEvents.
class GameModeGameplayAction final : public BaseGameModeAction {
public:
    using BaseGameModeAction::BaseGameModeAction;
    void Process(std::string_view key, const BaseGameModeActionData& record, const ActionOrigin& origin) override;
    void Process(std::uint8_t code, const BaseGameModeActionData& record, const ActionOrigin& origin) override;
    std::string_view Name() const override { return "GameModeGameplayAction"; }
};

}  // namespace Korvel::Hushling::GameMode
