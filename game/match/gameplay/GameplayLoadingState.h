#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/match/gameplay/BaseGameplayState.h"
#include "game/match/gameplay/GameplayState.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::GameMode {
class IGameModeConditionViewer;
}
namespace Korvel::Engine {
class Object;
}

namespace Korvel::Hushling::Gameplay {

// Loading, the first gameplay state: the loading barrier. Five steps run in order (stage scene, stage set-up,
// teams, characters, all done); after each one this client publishes its progress as its player property
// "LoadGameplayAssetsCompleted" and waits until the barrier reports every player of the room at that step (or
// fallen silent past the game data's time-out). Then the check: a room, enough players and seekers, and the four
// step flags. A failure shows error "2000211" and ends the match on this client only; on success the master asks
// for PreGame.
//
// A client that finished loading but missed the master's PreGame record (it arrived before its own steps were
// done and was refused) reads the room's current state record once more; a client still in Loading twice the
// barrier's time-out after it finished shows "2000211" and ends. Main thread only.
class GameplayLoadingState final : public BaseGameplayState {
public:
    using BaseGameplayState::BaseGameplayState;
    static constexpr std::string_view kLoadErrorCode = "2000211";

    int Type() const override { return State::GameplayState::Loading; }
    void Initialize() override;
    void OnEnterState() override;
    void OnExitState() override;

    bool IsLoading() const { return isLoading && !isError; }
    bool IsError() const { return isError; }
    // True when not loading or in error (so leaving the state or a failure releases every wait), else `condition`.
    bool VerifyWaitCondition(bool condition) const { return !IsLoading() || condition; }
    // The four flags that open the edge to PreGame.
    bool AreStepsFinished() const {
        return loadStageFinished && loadStageDataFinished && loadTeamFinished && loadCharacterFinished;
    }
    std::int32_t LoadCount() const { return loadCount; }

    // Publishes this client's progress record (nothing when not loading or in error).
    void LoadComplete();
    bool VerifyLoadingCondition();
    bool VerifyCreatedPlayer();
    // Players of the room whose progress record is younger than twice the barrier's time-out.
    int GetAlivePlayerAmount() const;
    void NotifyErrorMessage(std::string_view code);

private:
    using ConditionFlag = bool (GameMode::IGameModeConditionViewer::*)() const;

    Engine::Task<> LoadingSequence(std::shared_ptr<Engine::Object> keepAlive, int entry);
    Engine::Task<> LoadMap();
    Engine::Task<> SetupMap();
    Engine::Task<> LoadTeam();
    Engine::Task<> LoadCharacter();
    Engine::Task<> LoadFinish();
    Engine::Task<> WaitForCondition(ConditionFlag flag);
    Engine::Task<> WaitForPreGame(int entry);
    bool ConditionHolds(ConditionFlag flag) const;
    // False once the match root is gone or this entry of the state is over.
    bool IsCurrentEntry(int entry) const;
    void AddProgress(float amount);

    bool loadStageFinished = false;
    bool loadStageDataFinished = false;
    bool loadTeamFinished = false;
    bool loadCharacterFinished = false;
    bool loadFinished = false;
    bool isLoading = false;
    bool isError = false;
    std::int32_t loadCount = 0;
    int entryCount = 0;
};

}  // namespace Korvel::Hushling::Gameplay
