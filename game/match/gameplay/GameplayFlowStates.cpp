/*
 * Runs the parts of a match outside the timed phases, from placing the players to leaving the
 * room, on top of GameplayController. A state lists its permitted exits in Initialize and does its
 * work in OnEnterState by calling the controller, which raises the events and asks for the next
 * state. PreGame asks for Start in the same entry, while Result has only End as a way out. End has
 * the one wait here: it leaves the room, and both the answer to that and the cases without one
 * meet in GoToMainMenu.
 */
#include "game/match/gameplay/GameplayFlowStates.h"

#include "game/core/app/GameController.h"
#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundController.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayStateController.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/view/CameraController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/input/InputController.h"
#include "game/stage/controller/StageController.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Gameplay {

using State::GameplayState;

namespace {
constexpr float kResultMusicFadeOutSeconds = 1.0f;
}

void GameplayPreGameState::Initialize() {
    gameplayStateController->AddStateTransition(Type(), GameplayState::Start);
    gameplayStateController->AddStateTransition(Type(), GameplayState::End);
}

void GameplayPreGameState::OnEnterState() {
    auto* players = gameplayController->GetPlayerGroupController();
    if (auto* stage = gameplayController->GetStageController(); stage != nullptr && players != nullptr)
        stage->SetPlayerToSpawnPoint(players->GetAllPlayers());
    if (auto* cameras = gameplayController->GetCameraController())
        cameras->SwitchToGameplayCam();
    // Comes after the placement above, since listeners of OnPreGameState expect the players on
    // their spawn points.
    gameplayController->GameplayPreGame();
    gameplayController->ChangeState(GameplayState::Start, 0);
}

void GameplayStartState::Initialize() {
    gameplayStateController->AddStateTransition(Type(), GameplayState::PreDay1);
    // Without this edge a client that loses its connection in Start could never leave it,
    // since no master record reaches it any more. Only local changes ever ask for End.
    gameplayStateController->AddStateTransition(Type(), GameplayState::End);
}

void GameplayStartState::OnEnterState() {
    gameplayController->GameplayStart();
}

void GameplayResultState::Initialize() {
    gameplayStateController->AddStateTransition(Type(), GameplayState::End);
}

void GameplayResultState::OnEnterState() {
    Sound::SoundPlayerHelper::Stop(&Sound::GameSoundGroupID::Music, true, kResultMusicFadeOutSeconds);
    // Taken before the result flow starts, so that the time the flow spends does not count as
    // match time.
    gameplayController->SetEndGameTime();
    // Not awaited: the result flow reports through OnResultState when it is done.
    (void)gameplayController->OnGameplayResult();
}

void GameplayEndState::Initialize() {
    gameplayStateController->AddStateTransition(Type(), GameplayState::PreGame);
    gameplayStateController->AddStateTransition(Type(), GameplayState::Loading);
}

void GameplayEndState::OnEnterState() {
    if (auto* sound = Sound::SoundController::GetController())
        sound->Release();
    if (auto* input = ::Korvel::Utilities::SharedContext::Get<GameInput::InputController>())
        input->ClearInput();
    // A room match leaves its room first and goes on when the room service answers; a refused leave (or no room)
    // goes on at once.
    auto* modes = gameplayController->GetGameModeController();
    auto* handler = modes != nullptr ? modes->GameModeHandler() : nullptr;
    if (modes != nullptr && handler != nullptr && modes->IsMultiPlayerMode()) {
        // Set before LeaveRoom is called, because an answer that arrives during the call would
        // otherwise be dropped by the test in the callback.
        isWaitingForLeave = true;
        handler->SubscribeLocalPlayerLeftRoom(this, [this] {
            if (!isWaitingForLeave)
                return;
            isWaitingForLeave = false;
            // This removes the very subscription that is running, so it stays the last statement
            // of the callback.
            GoToMainMenu();
        });
        // True means an answer is still to come and the callback goes on from there; false falls
        // through to the menu below.
        if (handler->LeaveRoom())
            return;
        isWaitingForLeave = false;
        handler->UnsubscribeLocalPlayerLeftRoom(this);
    }
    GoToMainMenu();
}

void GameplayEndState::OnExitState() {
    // End can be followed by PreGame or Loading, so a late answer from the room must not send the
    // new round to the main menu.
    isWaitingForLeave = false;
    auto* modes = gameplayController->GetGameModeController();
    if (auto* handler = modes != nullptr ? modes->GameModeHandler() : nullptr)
        handler->UnsubscribeLocalPlayerLeftRoom(this);
}

void GameplayEndState::GoToMainMenu() {
    auto* modes = gameplayController->GetGameModeController();
    if (auto* handler = modes != nullptr ? modes->GameModeHandler() : nullptr)
        handler->UnsubscribeLocalPlayerLeftRoom(this);
    if (auto* root = gameplayController->GetGameController())
        root->GoToMainMenu();
}

}  // namespace Korvel::Hushling::Gameplay
