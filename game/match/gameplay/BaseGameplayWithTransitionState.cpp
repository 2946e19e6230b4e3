#include "game/match/gameplay/BaseGameplayWithTransitionState.h"

#include <string>

#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundID.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayStateController.h"

namespace Korvel::Hushling::Gameplay {

using Sound::GameSoundGroupID;
using Sound::SoundID;
using Sound::SoundPlayerHelper;

namespace {
constexpr float kMusicFadeOutSeconds = 0.3f;
}

// The phase routines are hosted on the match root rather than on the shared runner itself, so that they end with
// the match whatever state it is destroyed in (they hold the states, which the root owns).
void BaseGameplayWithTransitionState::OnEnterState() {
    auto* helper = Utilities::CoroutineHelper::Get();
    if (helper == nullptr || gameplayController == nullptr)
        return;
    sequence = helper->Restart(sequence, ProcessSequence(), gameplayController);
}

void BaseGameplayWithTransitionState::OnExitState() {
    if (auto* helper = Utilities::CoroutineHelper::Get())
        helper->Stop(sequence, gameplayController);
    sequence = {};
    Exit();
}

Engine::Routine BaseGameplayWithTransitionState::ProcessSequence() {
    auto done = std::make_shared<bool>(false);
    auto* helper = Utilities::CoroutineHelper::Get();
    // The countdown is a routine of its own: leaving the phase stops this sequence (so the tail never runs) but
    // lets the countdown finish, stop its sound and start whatever the current state times.
    helper->Play(TransitionSequence(Engine::Ref<GameplayController>(gameplayController), done), gameplayController);
    // Named first: a temporary with an owning capture inside a co_await expression is not safe with GCC 12.
    Engine::WaitUntil countdownEnded{[done] { return *done; }};
    co_await countdownEnded;
    if (gameplayStateController->CurrentState() == this)
        Tail();
}

Engine::Routine BaseGameplayWithTransitionState::TransitionSequence(Engine::Ref<GameplayController> gameplay,
                                                                    std::shared_ptr<bool> done) {
    SoundPlayerHelper::Stop(&GameSoundGroupID::Music, true, kMusicFadeOutSeconds);
    if (gameplay && gameplay->TryTransitionState()) {
        const std::string phaseChange = SoundPlayerHelper::Play(&SoundID::SFX_UIPhaseChange);
        do {
            co_await Engine::NextFrame{};
        } while (gameplay && gameplay->TryTransitionState());
        SoundPlayerHelper::Stop(phaseChange);
    }
    if (gameplay)
        gameplay->GameplayPlay();
    *done = true;
}

}  // namespace Korvel::Hushling::Gameplay
