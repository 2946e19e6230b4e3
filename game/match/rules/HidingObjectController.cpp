/*
 * Drives the local hider's choice windows from the match's events. A created player triggers the
 * filling of the pool, and the start of a preparation state or a granted reroll draws an offer
 * from it and raises ChoiceUpdated. The pick comes back through SelectHidingObject, which shrinks
 * the pool for later draws. When a window closes, a per-frame routine waits until this client is
 * master or the close record arrives, and that record makes an idle hider take the first choice.
 * Backend answers and routines can outlast a window, so the alive token, isDisposed and
 * currentSelectionState guard the late ones.
 */
#include "game/match/rules/HidingObjectController.h"

#include <algorithm>

#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/core/app/GameController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "game/players/input/InputController.h"
#include "platform/engine/Random.h"

namespace Korvel::Hushling::HidingObject {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;

namespace {
constexpr const char* kTag = "[HidingObjectController] ";
}

// Only subscribes; the pool stays empty until the player is created and Setup runs. With a null
// gameplay controller nothing is subscribed, and the other methods have to cope with that null
// themselves.
HidingObjectController::HidingObjectController(Gameplay::GameplayController* gameplayController)
    : gameplayController(gameplayController) {
    if (gameplayController == nullptr)
        return;
    isSubscribed = true;
    gameplayController->CreatePlayerCompleted.Subscribe(this, &HidingObjectController::OnCreatePlayerCompleted);
    gameplayController->PreStateStarted.Subscribe(this, &HidingObjectController::OnPreStateStarted);
    if (auto* mode = gameplayController->GetGameModeController())
        mode->ActionEvents().HidingObjectVerified.Subscribe(this, &HidingObjectController::OnHidingObjectVerified);
}

HidingObjectController::~HidingObjectController() {
    Dispose();
}

Players::PlayerController* HidingObjectController::Player() const {
    return playerController.Get();
}

// The old player is detached before the reference is replaced, because UnsubscribePlayer finds the
// interaction rules through that reference. Setup comes last so that SetupCompleted hands out the
// new player, which may be null.
void HidingObjectController::OnCreatePlayerCompleted(Players::PlayerController* myPlayer) {
    UnsubscribePlayer();
    playerController.Reset(myPlayer);
    if (auto* interaction = myPlayer != nullptr ? myPlayer->InteractionController() : nullptr) {
        interaction->SelectCompleted.Subscribe(this, &HidingObjectController::OnSelectCompleted);
        isPlayerSubscribed = true;
    }
    Setup();
}

void HidingObjectController::UnsubscribePlayer() {
    if (!isPlayerSubscribed)
        return;
    isPlayerSubscribed = false;
    // The interaction rules live as long as their player's memory; a destroyed player raises nothing more.
    if (auto* player = Player())
        if (auto* interaction = player->InteractionController())
            interaction->SelectCompleted.Unsubscribe(this, &HidingObjectController::OnSelectCompleted);
}

// Clears the old values first, so missing game data leaves an offer size of 0 and an empty pool
// rather than stale ones. Running it again reloads the full list of ids, which brings earlier
// picks back into the pool. SetupCompleted is raised even when there was no data.
void HidingObjectController::Setup() {
    auto* data = gameplayController != nullptr ? gameplayController->GetGameDataManager() : nullptr;
    hidingObjects.clear();
    rerollHidingObjectData = {};
    maxChoiceAmount = 0;
    if (data != nullptr) {
        maxChoiceAmount = data->GetGameConfig().MaxHidingObjectChoice;
        rerollHidingObjectData = data->GetRerollHidingObejctData();
        hidingObjects = data->GetKeysOfHidingObjectData();
    } else {
        DebugLogHelper::LogError(std::string(kTag) + "Setup : no game data, nothing will be offered");
    }
    if (!SetupCompleted.Empty())
        SetupCompleted.Invoke(Player());
}

// Checked both when an offer is made and when a window closes, since the player's team or ability
// to select may have changed in between.
bool HidingObjectController::IsValidPlayer() const {
    const auto* player = Player();
    return player != nullptr && player->IsLocalPlayer() && player->CurrentPlayerTeam() == Team::PlayerTeam::Hider &&
           player->IsSelectAble();
}

void HidingObjectController::OnPreStateStarted() {
    UpdateHidingObjectChoice();
}

// Shared by the start of a preparation state and a granted reroll. For a player who may not choose
// it returns before touching anything, so the previous pick and offer stay as they were. Otherwise
// the pick is cleared first, because an empty selectedObjectId is what marks the hider as not
// having picked when the window closes.
void HidingObjectController::UpdateHidingObjectChoice() {
    if (!IsValidPlayer())
        return;
    selectedObjectId.clear();
    hidingObjectChoices = SelectHidingObjectChoice();
    // An empty offer raises no event, and the empty list also keeps VerifyHidingObject from
    // reading a first choice that does not exist.
    if (hidingObjectChoices.empty())
        return;
    bool isPremium = false;
    if (auto* users = SharedContext::Get<UserData::UserDataManager>(); users != nullptr && users->UserData() != nullptr)
        isPremium = users->UserData()->IsPremiumAccountActivate();
    if (!ChoiceUpdated.Empty())
        ChoiceUpdated.Invoke(Player(), hidingObjectChoices, isPremium);
}

// Splits the pool into ids not in the last offer and ids that were, and draws from the second
// group only to fill a gap. With a size of 3, a pool of A to E and a last offer of A, B, C, the
// fresh ids are D and E; both are asked for, then one more from A, B, C.
HidingObjectController::HidingObjectList HidingObjectController::SelectHidingObjectChoice() {
    auto* data = gameplayController != nullptr ? gameplayController->GetGameDataManager() : nullptr;
    HidingObjectList choices;
    if (data == nullptr)
        return choices;
    auto offeredLastTime = [this](const std::string& id) {
        return std::find(previousHidingObjectChoicesId.begin(), previousHidingObjectChoicesId.end(), id) !=
               previousHidingObjectChoicesId.end();
    };
    // Ids without a record in the game data are left out here, so they do not count towards the
    // offer's size.
    std::vector<std::string> fresh;
    for (const auto& id : hidingObjects)
        if (!offeredLastTime(id) && data->GetHidingObjectData(id) != nullptr)
            fresh.push_back(id);
    // A negative size is treated as 0; cast directly to size_t it would become a huge number and
    // force the refill path.
    const size_t wanted = maxChoiceAmount > 0 ? static_cast<size_t>(maxChoiceAmount) : 0;
    std::vector<std::string> candidates = fresh;
    if (fresh.size() < wanted) {
        // Too few new objects: the last offer's objects still in the pool are drawn after every new one.
        std::vector<std::string> again;
        for (const auto& id : hidingObjects)
            if (offeredLastTime(id) && data->GetHidingObjectData(id) != nullptr)
                again.push_back(id);
        DebugLogHelper::LogWarning(std::string(kTag) + "SelectHidingObjectChoice : only " +
                                   std::to_string(fresh.size()) + " objects not offered last time for " +
                                   std::to_string(wanted) + " choices; " + std::to_string(again.size()) +
                                   " offered last time come back");
        // The fresh ids are drawn in a separate call from the refill, which puts new objects ahead
        // of repeated ones in the offer.
        data->TryDrawHidingObjectChoices(fresh, static_cast<int32_t>(fresh.size()), choices);
        HidingObjectList refill;
        // Capped by what is left to repeat: with 3 wanted, 1 fresh and 1 offered before, missing
        // is min(2, 1) = 1 and the offer ends with 2 objects. The subtraction cannot wrap, as this
        // branch runs only when fresh is smaller than wanted.
        const size_t missing = std::min(wanted - fresh.size(), again.size());
        if (missing > 0)
            data->TryDrawHidingObjectChoices(again, static_cast<int32_t>(missing), refill);
        choices.insert(choices.end(), refill.begin(), refill.end());
        if (choices.empty())
            DebugLogHelper::LogError(std::string(kTag) + "SelectHidingObjectChoice : the pool is empty, nothing is offered");
        else if (choices.size() < wanted)
            DebugLogHelper::LogWarning(std::string(kTag) + "SelectHidingObjectChoice : the pool holds only " +
                                       std::to_string(choices.size()) + " objects for " + std::to_string(wanted) +
                                       " choices");
    } else {
        data->TryDrawHidingObjectChoices(candidates, static_cast<int32_t>(wanted), choices);
    }
    // Replaced rather than extended, so an object is held back for one offer only and can be drawn
    // normally in the one after.
    previousHidingObjectChoicesId.clear();
    for (const auto& choice : choices)
        previousHidingObjectChoicesId.push_back(choice->ID);
    return choices;
}

// The id is noted as the pick before its record is looked up, so even an unknown id counts as a
// pick when the window closes. Removing it from the pool keeps it out of later offers and out of
// GetRandomHidingObject: after picking B from A, B, C, the pool is A, C.
std::shared_ptr<const GameData::HidingObjectData> HidingObjectController::SelectHidingObject(
    const std::string& hidingObjectId, bool isAutoSelect) {
    selectedObjectId = hidingObjectId;
    hidingObjects.erase(std::remove(hidingObjects.begin(), hidingObjects.end(), hidingObjectId), hidingObjects.end());
    SendSelectObjectAnalytics(hidingObjectId, isAutoSelect);
    // Reset after the analytics call, which reports how many rerolls led to this pick; resetting
    // earlier would always report 0.
    rerollCount = 0;
    auto record = GetHidingObjectData(hidingObjectId);
    if (record == nullptr) {
        const auto* player = Player();
        DebugLogHelper::LogError(std::string(kTag) + "SelectHidingObject : player " +
                                 (player != nullptr ? player->PlayerId() : std::string("(none)")) +
                                 " picked \"" + hidingObjectId + "\", which the game data does not know");
    }
    return record;
}

// Sends nothing when the match has no current state or GamePhaseMapping gives an empty phase for
// it. A missing player does not stop the event; its role is then reported as None.
void HidingObjectController::SendSelectObjectAnalytics(const std::string& selectedId, bool isAutoSelect) {
    if (gameplayController == nullptr)
        return;
    const auto state = gameplayController->CurrentStateType();
    const std::string_view phase = state ? State::GameplayState::GamePhaseMapping(*state) : std::string_view();
    if (phase.empty())
        return;
    auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
    if (analytics == nullptr)
        return;
    const auto* player = Player();
    EngineServicesHub::RegularMatchObjectSelectionParam param;
    param.MatchID = gameplayController->GetMatchId();
    param.PlayerRole = player != nullptr
                           ? Character::PlayerTeamHelper::GetPlayerRole(player->CurrentPlayerTeam(), player->IsGhost())
                           : Team::PlayerRole::None;
    param.GamePhase = std::string(phase);
    param.RerollCount = rerollCount;
    param.ObjectSelect = selectedId;
    param.IsAutoPick = isAutoSelect;
    analytics->SendRegularMatchObjectSelection(param);
}

std::shared_ptr<const GameData::HidingObjectData> HidingObjectController::GetHidingObjectData(
    const std::string& hidingObjectId) const {
    auto* data = gameplayController != nullptr ? gameplayController->GetGameDataManager() : nullptr;
    return data != nullptr ? data->GetHidingObjectData(hidingObjectId) : nullptr;
}

// Relies on Range leaving out its upper bound: for 3 ids the index must be 0, 1 or 2. The result
// is also null when the drawn id has no record in the game data.
std::shared_ptr<const GameData::HidingObjectData> HidingObjectController::GetRandomHidingObject() const {
    if (hidingObjects.empty())
        return nullptr;
    const int pick = Engine::Random::Range(0, static_cast<int>(hidingObjects.size()));
    return GetHidingObjectData(hidingObjects[static_cast<size_t>(pick)]);
}

// --- Reroll ---

void HidingObjectController::Reroll(RerollSuccess onRerollSuccess, RerollFailed onRerollFailed) {
    // canReroll is cleared by OnRerollAnswer once there is no further priced reroll, and nothing
    // in this class sets it back to true.
    if (!canReroll) {
        DebugLogHelper::LogError(std::string(kTag) +
                                 "Reroll method should not be called when canReroll = false, something went wrong!!");
        return;
    }
    // Each id stays empty when its source is unavailable, and the request is still sent with what
    // was found.
    std::string playerId, matchId, mapId;
    if (auto* users = SharedContext::Get<UserData::UserDataManager>(); users != nullptr && users->VeriftyPlayerData())
        playerId = users->UserData()->PlayerData->Id;
    auto* root = gameplayController != nullptr ? gameplayController->GetGameController() : nullptr;
    auto* lobby = root != nullptr ? root->GetLobbyController() : nullptr;
    if (auto* room = lobby != nullptr ? lobby->GetRoomController() : nullptr) {
        matchId = room->GetMatchId();
        mapId = room->GetMapId();
    }
    // One request at a time: a pending one is cancelled before its pointer is replaced, since
    // afterwards it could no longer be reached from here.
    if (rerollHidingObjectBackendRequest != nullptr && rerollHidingObjectBackendRequest->IsRequesting())
        rerollHidingObjectBackendRequest->CancelTheRequest();
    // The answer may arrive after this object is gone, so the callback tests the weak token before
    // it uses the captured this. Holding the request in a member lets a later Reroll or Dispose
    // cancel it.
    rerollHidingObjectBackendRequest = std::make_shared<NetworkBackend::RerollHidingObjectBackendRequest>(
        playerId, matchId, mapId,
        [this, alive = std::weak_ptr<int>(aliveToken), onRerollSuccess = std::move(onRerollSuccess),
         onRerollFailed = std::move(onRerollFailed)](bool success, const RerollAnswer* answer) {
            if (alive.expired())
                return;
            OnRerollAnswer(success, answer, onRerollSuccess, onRerollFailed);
        });
    rerollHidingObjectBackendRequest->RequestToBackend();
}

// Failures come in two kinds: true tells the caller that no usable answer arrived, false that the
// backend answered without making a reroll. Both leave the choices, the wallet, rerollCount and
// canReroll unchanged, so the player can try again.
void HidingObjectController::OnRerollAnswer(bool isReceived, const RerollAnswer* answer,
                                            const RerollSuccess& onRerollSuccess,
                                            const RerollFailed& onRerollFailed) {
    if (isDisposed)
        return;
    if (!isReceived || answer == nullptr) {
        DebugLogHelper::LogError("Reroll request to backend has failed.");
        if (onRerollFailed)
            onRerollFailed(true);
        return;
    }
    if (!answer->IsSuccess || !answer->Data || !answer->Data->IsRerollSuccess) {
        DebugLogHelper::LogWarning(std::string(kTag) + "Reroll : the backend made no reroll" +
                                   (answer->Error ? ": " + *answer->Error : std::string()));
        if (onRerollFailed)
            onRerollFailed(false);
        return;
    }
    const NetworkBackend::RerollResultModel& result = *answer->Data;
    // The new offer is drawn on this client, not taken from the answer. ChoiceUpdated listeners
    // therefore see it before onRerollSuccess runs.
    UpdateHidingObjectChoice();
    if (auto* users = SharedContext::Get<UserData::UserDataManager>();
        users != nullptr && users->UserData() != nullptr && users->UserData()->PlayerWallet != nullptr)
        users->UserData()->PlayerWallet->SetPlayerWallet(result.Wallets);
    // Gold and 0 are placeholders that give the callback a valid currency reference even when no
    // further reroll exists.
    const Currency::CurrencyId* currency = &Currency::CurrencyId::Gold;
    int32_t cost = 0;
    // The number is the key into the price table read by Setup: an answer of 2 looks up the price
    // stored under 2, while an absent number, 0 or a negative one means this was the last reroll.
    // A number without a price or currency is handled the same way, since there would be no cost
    // to show.
    bool hasNext = result.NextRerollNumber.has_value() && *result.NextRerollNumber > 0;
    if (hasNext) {
        const auto* price = rerollHidingObjectData.Find(*result.NextRerollNumber);
        if (price != nullptr && price->PurchaseCurrencyID != nullptr) {
            currency = price->PurchaseCurrencyID;
            cost = price->Cost;
        } else {
            DebugLogHelper::LogError(std::string(kTag) + "Reroll : the next reroll number " +
                                     std::to_string(*result.NextRerollNumber) +
                                     " has no price in the game data; rerolling stops for this match");
            hasNext = false;
        }
    }
    if (!hasNext)
        canReroll = false;
    ++rerollCount;
    if (onRerollSuccess)
        onRerollSuccess(hasNext, *currency, cost);
}

// --- Closing a choice window ---

bool HidingObjectController::IsMasterClient() const {
    auto* mode = gameplayController != nullptr ? gameplayController->GetGameModeController() : nullptr;
    return mode != nullptr && mode->IsMasterClient();
}

// Starts the close of the current window. The flag is cleared and the state remembered before the
// routine starts, because the routine loops on that flag and VerifyHidingObject compares the
// incoming record with that state. A routine left from an earlier window is stopped first, so two
// never wait at once.
void HidingObjectController::SendVerifyHidingObject() {
    if (isDisposed || gameplayController == nullptr)
        return;
    verifyHidingObjectSuccess = false;
    currentSelectionState = gameplayController->CurrentStateType().value_or(0);
    StopVerifyRoutine();
    if (auto* helper = Utilities::CoroutineHelper::Get())
        verifyRoutine = helper->Play(WaitToVerifyHidingObject(), gameplayController);
}

// Checks mastership again on every frame instead of once, so the close is still published if the
// master leaves and this client takes over. It ends either after publishing or when
// VerifyHidingObject sets the flag because the record came from elsewhere.
Engine::Routine HidingObjectController::WaitToVerifyHidingObject() {
    while (!verifyHidingObjectSuccess) {
        if (IsMasterClient()) {
            PublishVerifyHidingObject();
            co_return;
        }
        co_await Engine::NextFrame{};
    }
}

// Uses gameplayController without a null check; SendVerifyHidingObject has already refused a null
// one before starting the routine that calls this.
void HidingObjectController::PublishVerifyHidingObject() {
    auto* mode = gameplayController->GetGameModeController();
    auto* handler = mode != nullptr ? mode->GameModeHandler() : nullptr;
    if (handler == nullptr)
        return;
    // A mode that applies the record at once ends the wait inside this call.
    isPublishing = true;
    // Carries the state remembered when the window began to close, not the state at the time of
    // publishing, which may already be a later one when mastership changes hands.
    GameMode::VerifyHidingObjectActionData record(GameMode::NewRecord{}, currentSelectionState);
    handler->SetRoomProperty(GameMode::GameModeConfig::VerifyHidingObjectKey, record);
    isPublishing = false;
}

// Forgets the handle before stopping, so IsWaitingToVerify turns false in either case. While
// isPublishing is set the call comes from inside the routine itself, which must not be stopped
// while it runs; it returns on its own right after publishing.
void HidingObjectController::StopVerifyRoutine() {
    const Engine::RoutineHandle handle = verifyRoutine;
    verifyRoutine = {};
    if (!handle || isPublishing)
        return;
    if (auto* helper = Utilities::CoroutineHelper::Get())
        helper->Stop(handle, gameplayController);
}

void HidingObjectController::OnHidingObjectVerified(const GameMode::VerifyHidingObjectActionData& record) {
    VerifyHidingObject(record.StateType);
}

// Applies a close to this client. For example, with state 3 remembered, a record for state 3 makes
// a valid hider with an empty pick and a non-empty offer take the first choice; a second record
// for state 3 is only logged, because the flag is already set.
void HidingObjectController::VerifyHidingObject(int selectionState) {
    if (isDisposed)
        return;
    if (selectionState != currentSelectionState || verifyHidingObjectSuccess) {
        DebugLogHelper::Log("VerifyHidingObject : Get invalid message State[" + std::to_string(currentSelectionState) +
                            ", " + std::to_string(selectionState) + "] Verify[" +
                            (verifyHidingObjectSuccess ? "True" : "False") + "]");
    } else if (IsValidPlayer() && selectedObjectId.empty() && !hidingObjectChoices.empty()) {
        // The automatic pick goes through the input controller rather than straight to
        // SelectHidingObject, so the player is addressed by id as for an input.
        if (auto* input = SharedContext::Get<GameInput::InputController>())
            input->Select(Player()->PlayerId(), hidingObjectChoices.front()->ID, true);
    }
    verifyHidingObjectSuccess = true;
    StopVerifyRoutine();
}

// --- Panel ---

void HidingObjectController::OnSelectCompleted() {
    EndSelection();
}

// Reached from the player's SelectCompleted event and open to outside callers. It only raises the
// event and leaves the pick and the offer alone.
void HidingObjectController::EndSelection() {
    if (!ObjectSelected.Empty())
        ObjectSelected.Invoke();
}

void HidingObjectController::Minimize() {
    if (!MinimizeHidingObjectUI.Empty())
        MinimizeHidingObjectUI.Invoke();
}

void HidingObjectController::Maximize() {
    if (!MaximizeHidingObjectUI.Empty())
        MaximizeHidingObjectUI.Invoke();
}

// Can be called early by the owner, as the destructor's second call then returns at once. The
// gameplay controller is held as a raw pointer and used here to unsubscribe, so it must still be
// alive at this point.
void HidingObjectController::Dispose() {
    if (isDisposed)
        return;
    isDisposed = true;
    // Dropped before the request is cancelled, so an answer raised during or after the
    // cancellation finds the token expired and does nothing.
    aliveToken.reset();
    if (rerollHidingObjectBackendRequest != nullptr && rerollHidingObjectBackendRequest->IsRequesting())
        rerollHidingObjectBackendRequest->CancelTheRequest();
    UnsubscribePlayer();
    if (isSubscribed && gameplayController != nullptr) {
        isSubscribed = false;
        gameplayController->CreatePlayerCompleted.Unsubscribe(this, &HidingObjectController::OnCreatePlayerCompleted);
        gameplayController->PreStateStarted.Unsubscribe(this, &HidingObjectController::OnPreStateStarted);
        if (auto* mode = gameplayController->GetGameModeController())
            mode->ActionEvents().HidingObjectVerified.Unsubscribe(this, &HidingObjectController::OnHidingObjectVerified);
    }
    StopVerifyRoutine();
}

}  // namespace Korvel::Hushling::HidingObject
