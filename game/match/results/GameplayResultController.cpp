/*
 * Takes a finished match from the team rules' verdict to credited gold: the master computes and
 * publishes a score table, a client turns the room's record into a result objective, reports it to
 * the backend and credits gold after the answer. VerifyResult drives this as a coroutine that
 * waits on state set by the event handlers: OnGameplayEnded fills gameplayResultObjective, while
 * OnEndMatchEnded and OnEndMatchFailed clear isVerifyingScore. Together with endMatchSent, that
 * flag decides which events count at a given moment. The handlers must therefore be subscribed
 * before VerifyResult runs.
 */
#include "game/match/results/GameplayResultController.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/userdata/CurrencyId.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/mode/GameModeEnvironment.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/rules/TeamController.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/multiplayer/lobby/RoomController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Gameplay {

using ::Korvel::Utilities::SharedContext;
using NetworkBackend::ScoreForValidation;
using Team::PlayerTeam;

namespace {

// Narrows by saturating instead of wrapping: 2147483648 becomes 2147483647, so a large score or
// wallet sum does not turn negative.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

// hasGameplayController remembers whether a gameplay was given at all, so that IsMatchGone can
// tell a match that has gone away from a controller built without one.
GameplayResultController::GameplayResultController(GameplayController* gameplay,
                                                   GameData::GameDataManager* gameDataManager,
                                                   UserData::UserDataManager* userDataManager,
                                                   Players::PlayerGroupController* playerGroupController,
                                                   Team::TeamController* teamController,
                                                   MainGame::GameController* gameController)
    : gameplayController(gameplay),
      owner(gameplay),
      hasGameplayController(gameplay != nullptr),
      gameDataManager(gameDataManager),
      userDataManager(userDataManager),
      playerGroupController(playerGroupController),
      teamController(teamController),
      gameController(gameController) {
    // The room controller is reachable only through a lobby. Subscribe tests each service for
    // null, so a game that lacks one still gets the handlers of the others.
    if (gameController != nullptr) {
        gameModeController = gameController->GetGameModeController();
        if (auto* lobby = gameController->GetLobbyController())
            roomController = lobby->GetRoomController();
        errorMessageController = gameController->GetErrorMessageController();
    }
    // Has to come last, because it registers on the services looked up above.
    Subscribe();
}

GameplayResultController::~GameplayResultController() {
    // The handlers are registered with this object as their target, so they must be gone before it
    // is.
    UnSubscribe();
}

void GameplayResultController::UseServices(GameMode::GameModeController* gameMode, Lobby::RoomController* room,
                                           ErrorMessage::ErrorMessageController* errors) {
    // The handlers leave the old services before the pointers change; after the swap those
    // services could no longer be reached from here and would go on calling this object.
    UnSubscribe();
    gameModeController = gameMode;
    roomController = room;
    errorMessageController = errors;
    Subscribe();
}

void GameplayResultController::Subscribe() {
    // Makes a repeated call harmless; without the flag the same handlers could be registered twice
    // and an event handled twice.
    if (isSubscribed)
        return;
    isSubscribed = true;
    if (roomController != nullptr) {
        roomController->MatchEnded.Subscribe(this, &GameplayResultController::OnEndMatchEnded);
        roomController->MatchEndFailed.Subscribe(this, &GameplayResultController::OnEndMatchFailed);
    }
    if (gameModeController != nullptr)
        gameModeController->ActionEvents().GameplayEnded.Subscribe(this, &GameplayResultController::OnGameplayEnded);
    // Which popups the room layer shows while this client's report is out: one error per failure, never two.
    if (errorMessageController != nullptr)
        errorMessageController->OnShowErrorMessage.Subscribe(this, [this](const ErrorMessage::ErrorMessageDetails&) {
            // endMatchSent stays true after the answer, so isVerifyingScore is needed as well to
            // close the counting window. OnEndMatchFailed reads the count to decide whether a
            // popup is still owed.
            if (endMatchSent && isVerifyingScore)
                ++popupsDuringReport;
        });
    if (owner != nullptr)
        owner->OnRestartGameplay.Subscribe(this, &GameplayResultController::ResetForRestart);
}

void GameplayResultController::UnSubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    // Handlers given as member functions are keyed by object and function: each goes by its own key.
    if (roomController != nullptr) {
        roomController->MatchEnded.Unsubscribe(this, &GameplayResultController::OnEndMatchEnded);
        roomController->MatchEndFailed.Unsubscribe(this, &GameplayResultController::OnEndMatchFailed);
    }
    if (gameModeController != nullptr)
        gameModeController->ActionEvents().GameplayEnded.Unsubscribe(this, &GameplayResultController::OnGameplayEnded);
    // This handler is a lambda without a member function to name, so it is removed by the object
    // alone.
    if (errorMessageController != nullptr)
        errorMessageController->OnShowErrorMessage.Unsubscribe(this);
    if (owner != nullptr)
        owner->OnRestartGameplay.Unsubscribe(this, &GameplayResultController::ResetForRestart);
}

// A restarted match plays to a result of its own: the next record is awaited afresh. Credited match ids stay.
void GameplayResultController::ResetForRestart() {
    // Clearing endMatchSent lets OnGameplayEnded accept records again, and clearing
    // recordPublished lets the master publish once more. An objective left over from the previous
    // round would make VerifyResult skip publishing and report the old lines.
    gameplayResultObjective.reset();
    endGameplayResult.reset();
    recordPublished = false;
    endMatchSent = false;
}

// --- Collaborators ---

bool GameplayResultController::IsMaster() const {
    return gameModeController != nullptr && gameModeController->IsMasterClient();
}

bool GameplayResultController::IsMatchGone() const {
    // True only if a gameplay was given at construction and its handle has turned empty since; a
    // controller built without a gameplay does not count as gone.
    return hasGameplayController && !gameplayController;
}

std::string GameplayResultController::MatchId() const {
    // The sources are asked in a fixed order: the override, the live gameplay, then the room. An
    // empty id is a valid outcome, which VerifyResult takes as a match without a backend.
    if (matchIdOverride)
        return *matchIdOverride;
    if (auto* gameplay = gameplayController.Get())
        return gameplay->GetMatchId();
    return roomController != nullptr ? roomController->GetMatchId() : std::string();
}

Players::PlayerController* GameplayResultController::MyPlayer() const {
    return playerGroupController != nullptr ? playerGroupController->MyPlayer() : nullptr;
}

std::string GameplayResultController::LocalPlayerId() const {
    // The player object comes first, and the team controller's id serves when there is no local
    // player. With neither the id is empty, which LocalNode treats as having no line.
    if (auto* me = MyPlayer())
        return me->PlayerId();
    return teamController != nullptr ? teamController->LocalPlayerId() : std::string();
}

// --- The master's computation ---

PlayerTeam GameplayResultController::GetWinnerTeam() const {
    // Seeker wins only when the team controller confirms IsAllSeekerTeam; any other case, a
    // missing team controller included, counts as a win for Hider.
    return teamController != nullptr && teamController->IsAllSeekerTeam() ? PlayerTeam::Seeker : PlayerTeam::Hider;
}

void GameplayResultController::LoadScoreConfig() {
    // Zeroed first, so that without game data the gold of any score is 0: the bonus is 0 and a
    // divisor of 0 contributes nothing.
    plusScoreValue = 0;
    divideScoreValue = 0;
    if (gameDataManager == nullptr)
        return;
    const auto& config = gameDataManager->GetScoreConfig();
    plusScoreValue = config.plusScoreValue;
    divideScoreValue = config.divideScoreValue;
}

void GameplayResultController::LoadConfig(PlayerTeam winnerTeam) {
    // The points themselves depend on the winner, so this must run before CalculateFinalScore
    // reads scoreData. Without game data a default ScoreData takes its place.
    scoreData = gameDataManager != nullptr ? gameDataManager->GetScoreConfigByWinnerTeam(winnerTeam)
                                           : GameData::ScoreData{};
}

// Hands just ids and names to the overload, so the computation itself does not need the player
// objects.
EndGameplayResult GameplayResultController::CreateEndGameplayResult() {
    std::vector<Participant> participants;
    if (playerGroupController != nullptr)
        for (auto* player : playerGroupController->GetAllPlayers())
            participants.push_back({player->PlayerId(), player->PlayerName()});
    return CreateEndGameplayResult(participants);
}

EndGameplayResult GameplayResultController::CreateEndGameplayResult(const std::vector<Participant>& participants) {
    const PlayerTeam winner = GetWinnerTeam();
    // Kept for SendMatchEndRegularMatch, which prefers it to reading the winner from the seeker
    // line.
    computedWinnerTeam = winner;
    // Both loads must come before the loop: CalculateFinalScore uses scoreData, and CalculateGold
    // uses the bonus and the divisor.
    LoadScoreConfig();
    LoadConfig(winner);
    EndGameplayResult result;
    for (const auto& participant : participants) {
        // A participant listed twice keeps the first line; the repeat is not computed again.
        if (result.PlayerResult.Contains(participant.PlayerId))
            continue;
        const bool win = teamController != nullptr && teamController->IsPlayerWin(participant.PlayerId);
        const int32_t score = CalculateFinalScore(participant.PlayerId, win);
        result.PlayerResult.Set(participant.PlayerId, ResultPlayerNode{participant.PlayerId, participant.PlayerName,
                                                                       score, win, CalculateGold(score)});
    }
    return result;
}

int32_t GameplayResultController::CalculateFinalScore(const std::string& playerId, bool isWin) const {
    // The first assigned team counts, not the present one, so a hider who changed sides later is
    // not paid as a seeker. A first-team seeker gets SeekerPoint whatever isWin says, because
    // LoadConfig has already chosen the points by winner; the others get HiderPoint for a win and
    // GhostPoint for a loss.
    const PlayerTeam first =
        teamController != nullptr ? teamController->GetFirstAssignTeamOfPlayer(playerId) : PlayerTeam::None;
    int64_t score = first == PlayerTeam::Seeker ? scoreData.SeekerPoint
                    : isWin                     ? scoreData.HiderPoint
                                                : scoreData.GhostPoint;
    // Added on top of the team's points: a GhostPoint of 20 and a comeback bonus of 5 give 25. The
    // sum is kept in 64 bits until Clamp32 narrows it.
    if (teamController != nullptr && teamController->IsPlayerComeback(playerId))
        score += scoreData.SpecialPointForComeback;
    return Clamp32(score);
}

// Integer division truncated toward zero; a divisor of 0 adds nothing. Worked in 64 bits so that no score of the
// game data (the smallest one divided by -1 included) overflows.
int32_t GameplayResultController::CalculateGold(int32_t score) const {
    // With plusScoreValue 10 and divideScoreValue 4, a score of 50 gives 10 + 12 = 22, and a score
    // of -50 gives 10 - 12 = -2, which TryGetGoldGain later turns down.
    const int64_t share = divideScoreValue != 0 ? static_cast<int64_t>(score) / divideScoreValue : 0;
    return Clamp32(static_cast<int64_t>(plusScoreValue) + share);
}

// --- The room's record ---

void GameplayResultController::SetEndGameplayToRoomProperties(const EndGameplayResult& result) {
    auto* handler = gameModeController != nullptr ? gameModeController->GameModeHandler() : nullptr;
    // Without a handler the record does not go out, and VerifyResult then waits for its time-out
    // unless a record arrives some other way.
    if (handler == nullptr) {
        Engine::Log::Error("GameplayResultController: no mode handler to publish the match result");
        return;
    }
    handler->SetRoomProperty(GameMode::GameModeConfig::EndGameplayKey,
                             GameMode::EndGameplayActionData(GameMode::NewRecord{}, result.PlayerResult));
}

void GameplayResultController::PublishRecord() {
    // Set before the work, because VerifyResult polls: the attempt counts as made even when
    // nothing reaches the room, and polling does not repeat it.
    recordPublished = true;
    // With failPublish set, the attempt is used up but nothing is computed or sent.
    if (failPublish)
        return;
    // The objective is not filled here. It comes from OnGameplayEnded when the room's record
    // arrives, so the master goes through the same checks as any other client.
    endGameplayResult = CreateEndGameplayResult();
    SetEndGameplayToRoomProperties(*endGameplayResult);
}

void GameplayResultController::OnGameplayEnded(const GameMode::EndGameplayActionData& record) {
    // endMatchSent remains true after the answer too, so a late record cannot replace the
    // backend's lines with the room's. Before the report, a newer accepted record replaces the
    // older one.
    if (endMatchSent) {
        Engine::Log::Warning("GameplayResultController: an \"EndGameplay\" record after the report is ignored");
        return;
    }
    const auto& table = record.PlayerResult;
    // A limit of 0, used also when there is no game data, turns the size check off. With a limit
    // of 6, a table of 6 passes and one of 7 is refused.
    const std::size_t limit = gameDataManager != nullptr ? gameDataManager->GetMaxPlayerPerRoom() : 0;
    if (limit > 0 && table.size() > limit) {
        Engine::Log::Error("GameplayResultController: \"EndGameplay\" refused: " + std::to_string(table.size()) +
                           " players, a room holds " + std::to_string(limit));
        return;
    }
    // The table's keys are no proof here, since a node carries its own PlayerId that may differ
    // from its key. Later lookups go by the node's id and stop at the first match, so two nodes
    // with one id would be ambiguous.
    std::unordered_set<std::string> ids;
    for (const auto& [key, node] : table)
        if (!ids.insert(node.PlayerId).second) {
            Engine::Log::Error("GameplayResultController: \"EndGameplay\" refused: player id " + node.PlayerId +
                               " appears twice");
            return;
        }
    // Reached only after every check; a refused record leaves an earlier objective as it was.
    CreateGameplayResultObjectiveData(EndGameplayResult{table});
}

// Splits the table into the first seeker's line and a list of the others by falling score. With A
// 30, B 50 and C 50 in table order and A as first seeker, the best id is B, the seeker line is A
// and the list is B, C.
GameplayResultObjective GameplayResultController::CreateGameplayResultObjective(const EndGameplayResult& result) const {
    const std::optional<std::string> seekerId =
        teamController != nullptr ? teamController->GetFirstSeekerId() : std::nullopt;
    std::optional<ResultPlayerNode> seekerNode;
    // A first seeker who has no line in the table leaves the seeker line empty, and the other
    // players still go into the list.
    if (seekerId)
        if (const auto* node = result.PlayerResult.Find(*seekerId))
            seekerNode = *node;
    std::vector<ResultPlayerNode> order;
    for (const auto& [id, node] : result.PlayerResult)
        order.push_back(node);
    // The stable sort keeps table order among equal scores, so of two tied players the earlier one
    // becomes the best.
    std::stable_sort(order.begin(), order.end(),
                     [](const ResultPlayerNode& a, const ResultPlayerNode& b) { return a.Score > b.Score; });
    // Must be read before the loop below moves the nodes out, and covers all players, the seeker
    // included.
    const std::string best = order.empty() ? std::string() : order.front().PlayerId;
    std::vector<ResultPlayerNode> hiders;
    for (auto& node : order)
        if (!seekerId || node.PlayerId != *seekerId)
            hiders.push_back(std::move(node));
    return GameplayResultObjective(best, std::move(seekerNode), std::move(hiders));
}

void GameplayResultController::CreateGameplayResultObjectiveData(const EndGameplayResult& result) {
    gameplayResultObjective = CreateGameplayResultObjective(result);
}

// --- The report ---

const ResultPlayerNode* GameplayResultController::LocalNode() const {
    // The returned pointer leads into gameplayResultObjective, so it must not be used after the
    // objective is replaced or reset.
    if (!gameplayResultObjective)
        return nullptr;
    const std::string me = LocalPlayerId();
    // Without this test an unknown own id would match a line whose PlayerId is empty too.
    if (me.empty())
        return nullptr;
    if (gameplayResultObjective->SeekerNode && gameplayResultObjective->SeekerNode->PlayerId == me)
        return &*gameplayResultObjective->SeekerNode;
    for (const auto& node : gameplayResultObjective->HiderNodeList)
        if (node.PlayerId == me)
            return &node;
    return nullptr;
}

// Reads the booster for the side the caller names; an empty id stands for no local player or no
// current booster on that side.
std::string GameplayResultController::EquippedBoosterId(bool isSeeker) const {
    auto* me = MyPlayer();
    if (me == nullptr)
        return {};
    int amount = 0;
    const auto booster = me->GetCurrentBooster(isSeeker, amount);
    return booster != nullptr ? booster->ID : std::string();
}

ScoreForValidation::MatchResulEnum GameplayResultController::GetPlayerMatchResult(int32_t& score) const {
    // Without an own line the client reports 0 points and a loss. The score goes back through the
    // parameter so that both values come from one lookup.
    const ResultPlayerNode* own = LocalNode();
    score = own != nullptr ? own->Score : 0;
    return own != nullptr && own->IsPlayerWin ? ScoreForValidation::MatchResulEnum::Win
                                              : ScoreForValidation::MatchResulEnum::Lose;
}

ScoreForValidation GameplayResultController::CreateScoreForValidation() const {
    ScoreForValidation data;
    data.SenderId = LocalPlayerId();
    data.MatchId = MatchId();
    data.Result = GetPlayerMatchResult(data.Score);
    // The booster is chosen by the side the player is on now, unlike the score, which goes by the
    // first assigned team.
    if (auto* me = MyPlayer())
        data.equippedBoosterId = EquippedBoosterId(me->IsSeeker());
    if (gameplayResultObjective) {
        data.BestScoreId = gameplayResultObjective->BestScoreId;
        if (gameplayResultObjective->SeekerNode)
            data.SeekerNode = *gameplayResultObjective->SeekerNode;
        data.HiderNodeList = gameplayResultObjective->HiderNodeList;
    }
    return data;
}

void GameplayResultController::OnEndMatchEnded(const NetworkBackend::MatchResultResponseModel& matchResult) {
    // An answer counts only while a report is out. Without the test, an event from outside that
    // window could replace the objective.
    if (!isVerifyingScore || !endMatchSent)
        return;
    // The backend's lines replace the room's completely, so gold and analytics use the validated
    // numbers. A missing best id becomes an empty string and a missing list an empty one.
    gameplayResultObjective = GameplayResultObjective(matchResult.BestScoreId.value_or(""), matchResult.SeekerNode,
                                                      matchResult.HiderNodeList.value_or(std::vector<ResultPlayerNode>{}));
    if (userDataManager != nullptr)
        if (auto* user = userDataManager->UserData())
            user->UpdatePlayerMasterLevel(matchResult.MasterLevel);
    // Cleared last, because VerifyResult takes this flag as the signal that the answer is complete
    // and then reads the objective.
    isVerifyingScore = false;
}

void GameplayResultController::OnEndMatchFailed(const std::string& code) {
    if (!isVerifyingScore || !endMatchSent)
        return;
    Engine::Log::Error("GameplayResultController: the match result was not validated (" + code + ")");
    // Success and failure both end the wait by clearing isVerifyingScore; this flag is what tells
    // them apart afterwards.
    answerFailed = true;
    // The room layer shows its own popup for a refusal and its time-out, none for a transport failure.
    if (popupsDuringReport == 0)
        ShowError(kResultErrorCode);
    isVerifyingScore = false;
}

void GameplayResultController::ShowError(const std::string& code) {
    if (errorMessageController != nullptr)
        errorMessageController->ShowError(code, false, false);
    else
        Engine::Log::Error("GameplayResultController: no error popup for " + code);
}

// --- Gold ---

bool GameplayResultController::TryGetGoldGain(int32_t& goldGain) const {
    // goldGain is written in either case, so the caller can log it, and is 0 without an own line.
    // A negative amount returns false and so does not shrink the wallet.
    const ResultPlayerNode* own = LocalNode();
    goldGain = own != nullptr ? own->Gold : 0;
    return goldGain > 0;
}

// Adds to the present amount rather than replacing it, so a second call would credit twice; the
// match id check in UpdatePlayerDataFromMatchResult prevents that.
void GameplayResultController::SetGoldToUserData(int32_t playerGold) {
    auto* user = userDataManager != nullptr ? userDataManager->UserData() : nullptr;
    if (user == nullptr || user->PlayerWallet == nullptr) {
        Engine::Log::Error("GameplayResultController: no wallet to add " + std::to_string(playerGold) + " gold to");
        return;
    }
    auto& wallet = *user->PlayerWallet;
    // Summed in 64 bits before narrowing: 2147483600 held plus 100 gained ends at 2147483647
    // instead of wrapping to a negative amount.
    const int64_t amount = static_cast<int64_t>(wallet.GetPlayerCurrency(Currency::CurrencyId::Gold)) + playerGold;
    wallet.SetPlayerCurrency(Currency::CurrencyId::Gold, Clamp32(amount));
}

void GameplayResultController::UpdatePlayerDataFromMatchResult() {
    const std::string matchId = MatchId();
    // Goes by match id alone, so a restarted match that keeps its id does not pay a second time.
    if (creditedMatchIds.contains(matchId)) {
        Engine::Log::Info("GameplayResultController: match " + matchId + " was credited already");
        return;
    }
    int32_t gold = 0;
    if (!TryGetGoldGain(gold)) {
        Engine::Log::Info(LocalNode() == nullptr ? "GameplayResultController: no own line in the result, no gold"
                                                 : "GameplayResultController: the result gives no gold (" +
                                                       std::to_string(gold) + ")");
        return;
    }
    // Marked only for a positive gain, so a result without gold does not use up the match id.
    creditedMatchIds.insert(matchId);
    SetGoldToUserData(gold);
}

// --- Analytics ---

// The default rounding mode rounds halves to the even neighbour.
int GameplayResultController::RoundAverageFPS(float fps) {
    // For example, 59.5 and 60.5 both become 60, while 60.6 becomes 61.
    const double rounded = std::nearbyint(static_cast<double>(fps));
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also
    // gives 0 along with negative rates.
    if (!(rounded > 0))
        return 0;
    // The limit is applied before the cast, because converting a double beyond the range of int is
    // undefined; infinity ends at the largest int.
    return static_cast<int>(std::min(rounded, static_cast<double>(std::numeric_limits<int>::max())));
}

int GameplayResultController::AverageFPS() const {
    auto* gameplay = gameplayController.Get();
    return gameplay != nullptr ? RoundAverageFPS(gameplay->GetAverageFPS()) : 0;
}

void GameplayResultController::SendEndMatchAnalytics() {
    // The master sends the match-wide event in addition to the event for its own player, which
    // follows below.
    if (IsMaster())
        SendMatchEndRegularMatch();
    auto* me = MyPlayer();
    if (me == nullptr)
        return;
    // The hider event also carries the ghost counters, so a ghost goes this way, and its test
    // comes before the seeker's.
    if (me->IsHider() || me->IsGhost())
        SendMatchEndRegularMatchHider();
    else if (me->IsSeeker())
        SendMatchEndRegularMatchSeeker();
}

// The winner is the team this client worked out as master; the seeker line alone would name Hider whenever the
// first seeker left before the end.
void GameplayResultController::SendMatchEndRegularMatch() {
    auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
    if (analytics == nullptr)
        return;
    // Hider stands when this client computed no winner, for instance after becoming master once
    // the record was in, and the seeker line shows no win.
    PlayerTeam winner = PlayerTeam::Hider;
    if (computedWinnerTeam)
        winner = *computedWinnerTeam;
    else if (gameplayResultObjective && gameplayResultObjective->SeekerNode &&
             gameplayResultObjective->SeekerNode->IsPlayerWin)
        winner = PlayerTeam::Seeker;
    const int count = playerGroupController != nullptr ? playerGroupController->GetPlayerAmount() : 0;
    analytics->SendMatchEndRegularMatch(MatchId(), winner, count);
}

namespace {

std::string WeaponTypeName(const Players::PlayerController& player) {
    // The preset, its weapon and the weapon's type can each be null; a gap at any level gives an
    // empty name.
    const auto& preset = player.EquipmentPreset();
    if (preset == nullptr || preset->Weapon() == nullptr || preset->Weapon()->Type == nullptr)
        return {};
    return std::string(preset->Weapon()->Type->ShortName());
}

// Reads the preset by team instead of the current booster, so the hider event can name the
// boosters of both sides at once.
std::string BoosterIdOf(const Players::PlayerController& player, PlayerTeam team) {
    const auto& preset = player.EquipmentPreset();
    if (preset == nullptr)
        return {};
    const auto booster = preset->GetBooster(team);
    return booster != nullptr ? booster->ID : std::string();
}

}  // namespace

void GameplayResultController::SendMatchEndRegularMatchHider() {
    auto* me = MyPlayer();
    auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
    if (me == nullptr || analytics == nullptr)
        return;
    ResultPlayerNode node;
    // Without a hider line there is no score to send, so the whole event is dropped; the seeker
    // event, by contrast, goes out with zeros.
    if (!gameplayResultObjective || !gameplayResultObjective->TryGetHiderResultByPlayerId(me->PlayerId(), node)) {
        Engine::Log::Error("Cannot get HiderNode from result!");
        return;
    }
    const auto hider = me->StatsTracker().GetHiderStats();
    const auto ghost = me->StatsTracker().GetGhostStats();
    EngineServicesHub::MatchEndRegularMatchHiderParam p;
    p.MatchID = MatchId();
    p.PlayerRole = Character::PlayerTeamHelper::GetPlayerRole(me->CurrentPlayerTeam(), me->IsGhost());
    p.PlayerRoleChangeCount = hider.PlayerRoleChangeCount;
    p.PlayerScore = node.Score;
    p.IsPlayerWin = node.IsPlayerWin;
    // The gold named in the result line, which is not added to the wallet when the match had no
    // backend id.
    p.PlayerReward = node.Gold;
    p.ObjectSelectStart = hider.ObjectSelectStart;
    p.ObjectSelectNight = hider.ObjectSelectNight;
    p.TransformCount = hider.TransformCount;
    p.IdleCount = hider.IdleCount;
    p.HighestIdleTime = hider.HighestIdleTime;
    p.LowestIdleTime = hider.LowestIdleTime;
    p.HiderBoosterID = BoosterIdOf(*me, PlayerTeam::Hider);
    p.HiderBoosterCount = hider.BoosterCount;
    p.HiderBoosterSuccessCount = hider.BoosterSuccessCount;
    p.WeaponType = WeaponTypeName(*me);
    p.GhostAttackCount = ghost.AttackCount;
    p.GhostAttackSuccessCount = ghost.AttackSuccessCount;
    // A ghost's booster is the one the preset holds for the Seeker side, while the hider's own
    // comes from the Hider side.
    p.GhostBoosterID = BoosterIdOf(*me, PlayerTeam::Seeker);
    p.GhostBoosterCount = ghost.BoosterCount;
    p.GhostBoosterSuccessCount = ghost.BoosterSuccessCount;
    p.AverageFPS = AverageFPS();
    p.IsResultMissMatch = false;
    analytics->SendMatchEndRegularMatchHider(p);
}

// A first-team seeker reports his own line: the seeker line when it is his, else his line of the hider list (a
// second first-team seeker, or the first one gone).
void GameplayResultController::SendMatchEndRegularMatchSeeker() {
    auto* me = MyPlayer();
    auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
    if (me == nullptr || analytics == nullptr)
        return;
    // A missing line does not stop this event: it then goes out with score 0, no win and reward 0.
    const ResultPlayerNode* own = LocalNode();
    const auto seeker = me->StatsTracker().GetSeekerStats();
    EngineServicesHub::MatchEndRegularMatchSeekerParam p;
    p.MatchID = MatchId();
    p.PlayerRole = Character::PlayerTeamHelper::GetPlayerRole(me->CurrentPlayerTeam(), me->IsGhost());
    p.PlayerScore = own != nullptr ? own->Score : 0;
    p.IsPlayerWin = own != nullptr && own->IsPlayerWin;
    p.PlayerReward = own != nullptr ? own->Gold : 0;
    p.WeaponType = WeaponTypeName(*me);
    p.AttackCount = seeker.AttackCount;
    p.AttackSuccessCount = seeker.AttackSuccessCount;
    p.BoosterID = BoosterIdOf(*me, PlayerTeam::Seeker);
    p.BoosterCount = seeker.BoosterCount;
    p.BoosterSuccessCount = seeker.BoosterSuccessCount;
    p.AverageFPS = AverageFPS();
    p.IsResultMissMatch = false;
    analytics->SendMatchEndRegularMatchSeeker(p);
}

// --- The flow ---

Engine::Task<bool> GameplayResultController::VerifyResult() {
    // Declared at the top so that it lives in the coroutine's frame and is held across both waits
    // below.
    std::shared_ptr<Engine::Object> keepAlive;
    if (auto* gameplay = gameplayController.Get())
        keepAlive = gameplay->KeepAlive();
    // Taken by value into the predicates: after a wait it tells whether this controller still
    // exists without touching any of its members.
    const std::weak_ptr<int> alive = aliveToken;
    // These four go back to their starting values before anything is published, since
    // OnGameplayEnded refuses a record while endMatchSent is still set from an earlier run.
    isVerifyingScore = true;
    endMatchSent = false;
    answerFailed = false;
    popupsDuringReport = 0;
    // A record may have come in before this call; then there is nothing to publish and the arrival
    // test below already holds.
    if (IsMaster() && !recordPublished && !gameplayResultObjective)
        PublishRecord();

    // The record, for the property time-out on the match clock; a client that becomes master meanwhile publishes it.
    const float timeout = gameplayController ? gameplayController->VerifyPropertyTimeout()
                          : gameModeController != nullptr ? gameModeController->VerifyPropertyTimeout()
                                                          : GameMode::kDefaultVerifyPhotonPropertyTimeout;
    // The deadline and the test against it must use the same clock: the match clock with a
    // gameplay, the time since startup without one. In the second case a time-out of 5 taken at
    // 100 gives 105.
    const float deadline = gameplayController ? gameplayController->GetTimestampWithTimeout(timeout)
                                              : Engine::Time::RealtimeSinceStartup() + timeout;
    std::function<bool()> arrived = [this, alive] {
        // The token must be tested first, as IsMatchGone reads members that no longer exist once
        // it has expired. Returning true merely ends the wait; the same test after it leaves the
        // coroutine.
        if (alive.expired() || IsMatchGone())
            return true;
        // The objective test keeps a newly made master from publishing over a record that has
        // already arrived, and recordPublished holds it to one attempt.
        if (!gameplayResultObjective && !recordPublished && IsMaster())
            PublishRecord();
        return gameplayResultObjective.has_value();
    };
    std::function<bool()> expired = [this, alive, deadline] {
        if (alive.expired() || IsMatchGone())
            return true;
        if (auto* gameplay = gameplayController.Get())
            return gameplay->GetTimeoutPredicate(deadline);
        return Engine::Time::RealtimeSinceStartup() >= deadline;
    };
    co_await Utilities::TaskUtility::WaitUntilWithTimeout(arrived, expired);
    // The wait also ends when the controller or the match goes away. That is no failure to show
    // the player, so it leaves without a popup.
    if (alive.expired() || IsMatchGone())
        co_return false;
    // The objective decides, not the reason the wait ended, so a record that arrives together with
    // the deadline still counts.
    if (!gameplayResultObjective) {
        Engine::Log::Error("GameplayResultController: no \"EndGameplay\" record came in time");
        isVerifyingScore = false;
        ShowError(kResultErrorCode);
        co_return false;
    }

    // A match the backend never started (single player, or a room match without a backend match id) has nothing to
    // validate against: the room's result stands, and no gold is added without the backend's word.
    if (roomController == nullptr || MatchId().empty()) {
        Engine::Log::Info("GameplayResultController: no backend match; the room's result stands, no gold");
        isVerifyingScore = false;
        SendEndMatchAnalytics();
        co_return true;
    }

    // Set before EndMatch, because the handlers ignore an answer while it is false, even one
    // raised inside that call. It also closes the objective to further records.
    endMatchSent = true;
    ScoreForValidation report = CreateScoreForValidation();
    // Runs on the finished report just before sending, so whatever it changes is what goes out.
    if (editReport)
        editReport(report);
    roomController->EndMatch(report);
    // The room layer always answers: its answer, its refusal, a transport failure or its own time-out.
    std::function<bool()> answered = [this, alive] { return alive.expired() || IsMatchGone() || !isVerifyingScore; };
    // There is no deadline here: one of the two answer handlers has to clear isVerifyingScore,
    // unless the controller or the match goes away first.
    co_await Utilities::TaskUtility::WaitUntil(answered);
    if (alive.expired() || IsMatchGone())
        co_return false;
    // No answer (the application is quitting) is no answer: nothing is credited.
    if (answerFailed || isVerifyingScore) {
        isVerifyingScore = false;
        co_return false;
    }
    // By now OnEndMatchEnded has replaced the objective, so the amount credited is the backend's
    // and not the one the master computed.
    UpdatePlayerDataFromMatchResult();
    SendEndMatchAnalytics();
    co_return true;
}

}  // namespace Korvel::Hushling::Gameplay
