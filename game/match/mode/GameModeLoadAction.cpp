/*
 * Runs the loading barrier as a coroutine that recomputes the step flags from the players'
 * published records. Process starts or restarts it for each arrival, RecomputeFlags does one pass,
 * and the flags land in param.GameModeCondition, where others read them. The earliest waiting time
 * of each step lives in the object, not in the coroutine, so it survives restarts.
 */
#include "game/match/mode/GameModeLoadAction.h"

#include <algorithm>
#include <string>

#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeActionCondition.h"
#include "game/match/mode/GameModeEnvironment.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"

namespace Korvel::Hushling::GameMode {

namespace {
constexpr std::int32_t kFirstStep = static_cast<std::int32_t>(LoadType::Stage);
constexpr std::int32_t kLastStep = static_cast<std::int32_t>(LoadType::All);

// Guards the indexing of waitStartByStep: its six slots cover steps 1 to 5 with slot 0 unused, so
// a step from a record must pass here before it is used as an index or loop bound.
bool IsStep(std::int32_t step) {
    return step >= kFirstStep && step <= kLastStep;
}
}  // namespace

GameModeLoadAction::~GameModeLoadAction() {
    Dispose();
}

void GameModeLoadAction::Process(std::string_view key, const BaseGameModeActionData& record,
                                 const ActionOrigin& /*origin*/) {
    if (key != GameModeConfig::LoadGameplayAssetsCompletedKey) {
        ReportUnhandled(key);
        return;
    }
    const auto& load = static_cast<const LoadGameplayAssetsCompletedActionData&>(record);
    if (!coroutineHelper)
        coroutineHelper.Reset(Utilities::CoroutineHelper::Get());
    Utilities::CoroutineHelper* helper = coroutineHelper.Get();
    if (helper == nullptr) {
        Utilities::DebugLogHelper::LogError("No CoroutineHelper: the loading barrier cannot run",
                                            Utilities::LogChannel::Development);
        return;
    }
    // The coroutine outlives this call, so it gets its own copy of the key and the plain step
    // number, not the view or the record. Passing the old handle to Restart replaces the earlier
    // routine, which keeps one barrier per action.
    barrierRoutine = helper->Restart(barrierRoutine, LoadGameplayAssetsProcess(std::string(key), load.VerifyCount));
}

void GameModeLoadAction::Dispose() {
    if (Utilities::CoroutineHelper* helper = coroutineHelper.Get())
        helper->Stop(barrierRoutine);
    barrierRoutine = {};
    // A stopped routine does not reach its own last line, so the flag has to be cleared here.
    running = false;
}

bool GameModeLoadAction::IsRunning() const {
    // The flag alone could stay true if the helper went away in the middle of a wait, so the
    // helper must still exist too.
    return running && coroutineHelper;
}

void GameModeLoadAction::RecomputeFlags(const std::string& key, std::int32_t arrivedStep) {
    BasePlayerModeController* handler = param.Handler;
    GameModeActionCondition* condition = param.GameModeCondition;
    if (condition == nullptr)
        return;
    float now = handler != nullptr ? handler->GameTime() : 0.0f;
    float duration =
        param.Environment != nullptr ? param.Environment->VerifyPropertyTimeout() : kDefaultVerifyPhotonPropertyTimeout;
    std::vector<BasePlayerModeController::PlayerRecord> records;
    if (handler != nullptr)
        records = handler->CollectPlayerRecords(key);
    // An arrival outside 1 to 5 counts as 0, so it opens no step by itself; the players' records
    // can still raise the limit.
    std::int32_t highest = IsStep(arrivedStep) ? arrivedStep : 0;
    for (const auto& player : records) {
        if (player.record == nullptr || !IsStep(player.record->VerifyCount))
            continue;
        highest = std::max(highest, player.record->VerifyCount);
        // A record replaces its player's earlier one: the moment a step began waiting is kept, not re-read, so
        // later arrivals never restart the time-out of a player who has reported nothing.
        for (std::int32_t step = kFirstStep; step <= player.record->VerifyCount; ++step) {
            // A report of step 3 also counts for steps 1 and 2. If one player reports step 3
            // stamped 20 and another step 2 stamped 25, steps 1 to 3 all keep 20.
            auto& start = waitStartByStep[static_cast<size_t>(step)];
            start = std::min(start.value_or(player.record->Timestamp), player.record->Timestamp);
        }
    }
    for (std::int32_t step = kFirstStep; step <= highest; ++step) {
        // A step reached only through the arrival has no stored start yet and counts as waiting
        // from now.
        const float waitStart = waitStartByStep[static_cast<size_t>(step)].value_or(now);
        condition->Set(step,
                       BasePlayerModeController::IsAllPlayerDoneWithTimeout(records, now, duration, step, waitStart));
    }
}

Engine::Routine GameModeLoadAction::LoadGameplayAssetsProcess(std::string key, std::int32_t step) {
    running = true;
    while (param.Environment != nullptr && param.Environment->IsGameplayRunning()) {
        RecomputeFlags(key, step);
        // Tested straight after the pass, so the pass that sets the last flag ends the routine
        // without another delay.
        if (param.GameModeCondition == nullptr || param.GameModeCondition->AllCompleted())
            break;
        co_await Engine::WaitForSeconds{verifyDelay};
    }
    running = false;
}

}  // namespace Korvel::Hushling::GameMode
