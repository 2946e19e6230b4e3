#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/match/mode/BaseGameModeAction.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}

namespace Korvel::Hushling::GameMode {

// The loading barrier. Every "LoadGameplayAssetsCompleted" arrival (any player's, this client's included)
// restarts the routine LoadGameplayAssetsProcess on the shared CoroutineHelper. While the application is in its
// gameplay state the routine, once a second, rewrites the flag of every step from 1 up to the highest step any
// player has reported (or the arrival's), each to the all-clients check of that step, and ends when all five
// flags are set. Rewriting every reached step, not only the latest arrival's, is what lets a step complete when
// a late or failed player times out after someone else's later record arrived. A player who has reported nothing
// times out one time-out after the step began waiting: the earliest report of that step (or a later one) this
// handler has seen, however many reports come after it.
class GameModeLoadAction final : public BaseGameModeAction {
public:
    static constexpr float verifyDelay = 1.0f;  // seconds between passes

    using BaseGameModeAction::BaseGameModeAction;
    ~GameModeLoadAction() override;

    void Process(std::string_view key, const BaseGameModeActionData& record, const ActionOrigin& origin) override;
    void Dispose() override;
    std::string_view Name() const override { return "GameModeLoadAction"; }

    // One pass of the barrier at the handler's current match time.
    void RecomputeFlags(const std::string& key, std::int32_t arrivedStep);
    bool IsRunning() const;

private:
    Engine::Routine LoadGameplayAssetsProcess(std::string key, std::int32_t step);

    Engine::Ref<Utilities::CoroutineHelper> coroutineHelper;  // taken from the SharedContext when first needed
    Engine::RoutineHandle barrierRoutine;
    // By step (1 to 5): the earliest Timestamp of a record at that step or a later one.
    std::array<std::optional<float>, 6> waitStartByStep;
    bool running = false;
};

}  // namespace Korvel::Hushling::GameMode
