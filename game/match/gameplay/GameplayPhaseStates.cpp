/*
 * Wires the five timed phases into the match's state machine and supplies the work each does at
 * its tail and exit. Each Initialize adds the edges out of its own state, which follow the same
 * phase order as nextStates in GameplayStateController, so a change of order touches both places.
 * The tails start the phase music, and the exits of the two preparation phases settle the
 * hiding-object choice before play goes on.
 */
#include "game/match/gameplay/GameplayPhaseStates.h"

#include "game/core/sound/SoundID.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayStateController.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/stage/buildings/ExploreStageController.h"

namespace Korvel::Hushling::Gameplay {

using Sound::SoundID;
using Sound::SoundPlayerHelper;
using State::GameplayState;

namespace {
// A phase leads on along the chain and may always be cut short by the result or the end.
void AddPhaseEdges(GameplayStateController* machine, int from, int next) {
    machine->AddStateTransition(from, next);
    // PlayDay2 passes Result as its next state, so this test keeps that edge from being added
    // twice: 7 gets 9 and 10, while PreDay1 (3) gets 4, 9 and 10.
    if (next != GameplayState::Result)
        machine->AddStateTransition(from, GameplayState::Result);
    machine->AddStateTransition(from, GameplayState::End);
}
}  // namespace

void GameplayPreDay1State::Initialize() {
    AddPhaseEdges(gameplayStateController, Type(), GameplayState::PlayDay1);
}
void GameplayPreDay1State::Tail() {
    if (auto* explore = gameplayController->GetExploreStageController())
        explore->StartExplore();
    // Stands outside the null test above, so the start time is taken even when there is no explore
    // controller.
    gameplayController->SetStartGameTime();
    SoundPlayerHelper::Play(&SoundID::BGM_GameplayDay);
}

void GameplayPreDay1State::Exit() {
    // Each controller is looked up and tested on its own, so a missing explore controller does not
    // skip the hiding-object call.
    if (auto* explore = gameplayController->GetExploreStageController())
        explore->EndExplore();
    if (auto* hiding = gameplayController->GetHidingObjectController())
        hiding->SendVerifyHidingObject();
}

void GameplayPlayDay1State::Initialize() {
    AddPhaseEdges(gameplayStateController, Type(), GameplayState::PreNight1);
}
void GameplayPlayDay1State::Tail() {
    SoundPlayerHelper::Play(&SoundID::BGM_GameplayDay);
}

void GameplayPreNight1State::Initialize() {
    AddPhaseEdges(gameplayStateController, Type(), GameplayState::PlayNight1);
}
void GameplayPreNight1State::Tail() {
    SoundPlayerHelper::Play(&SoundID::BGM_GameplayNight);
}

void GameplayPreNight1State::Exit() {
    if (auto* hiding = gameplayController->GetHidingObjectController())
        hiding->SendVerifyHidingObject();
}

void GameplayPlayNight1State::Initialize() {
    AddPhaseEdges(gameplayStateController, Type(), GameplayState::PlayDay2);
}
void GameplayPlayNight1State::Tail() {
    SoundPlayerHelper::Play(&SoundID::BGM_GameplayNight);
}

void GameplayPlayDay2State::Initialize() {
    AddPhaseEdges(gameplayStateController, Type(), GameplayState::Result);
}
void GameplayPlayDay2State::Tail() {
    SoundPlayerHelper::Play(&SoundID::BGM_GameplaySurvival);
}

}  // namespace Korvel::Hushling::Gameplay
