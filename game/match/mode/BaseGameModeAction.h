#pragma once

#include <cstdint>
#include <string_view>

#include "game/match/mode/ActionOrigin.h"
#include "game/match/mode/GameModeActionParam.h"

namespace Korvel::Hushling::GameMode {

class BaseGameModeActionData;

// One kind of received traffic's applier. The handler has already checked the sender and that `record` is of the
// type its key or code names; the record is valid during the call only. Both operations do nothing by default.
class BaseGameModeAction {
public:
    explicit BaseGameModeAction(const GameModeActionParam& param) : param(param) {}
    virtual ~BaseGameModeAction() = default;
    BaseGameModeAction(const BaseGameModeAction&) = delete;
    BaseGameModeAction& operator=(const BaseGameModeAction&) = delete;

    virtual void Process(std::string_view key, const BaseGameModeActionData& record, const ActionOrigin& origin);
    virtual void Process(std::uint8_t code, const BaseGameModeActionData& record, const ActionOrigin& origin);
    // Ends whatever the action still runs (the handler is going away).
    virtual void Dispose() {}
    virtual std::string_view Name() const = 0;

protected:
    // "This case[<key or code>] don't handle in <action>", on the development channel.
    void ReportUnhandled(std::string_view keyOrCode) const;

    GameModeActionParam param;
};

// Properties whose keys are the room service's own; ours carries string keys only, so nothing arrives here.
class GameModePhotonAction final : public BaseGameModeAction {
public:
    using BaseGameModeAction::BaseGameModeAction;
    std::string_view Name() const override { return "GameModePhotonAction"; }
};

}  // namespace Korvel::Hushling::GameMode
