#pragma once

#include "game/match/mode/BaseGameModeAction.h"

namespace Korvel::Hushling::GameMode {

// Event 1 (start of the match): raises GameplayStarted with the record (the stage id is stored by its
// subscribers), then asks the application root, when registered, to move to the gameplay state.
class GameModeLobbyAction final : public BaseGameModeAction {
public:
    using BaseGameModeAction::BaseGameModeAction;
    void Process(std::uint8_t code, const BaseGameModeActionData& record, const ActionOrigin& origin) override;
    std::string_view Name() const override { return "GameModeLobbyAction"; }
};

}  // namespace Korvel::Hushling::GameMode
