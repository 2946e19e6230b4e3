#include "game/match/rules/TeamController.h"

#include <algorithm>

#include "game/core/utilities/DebugLogHelper.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GameModeConfig.h"

namespace Korvel::Hushling::Team {

namespace {

using GameMode::AssignTeamActionData;

PlayerTeam Lookup(const PlayerTeamTable& table, const std::string& playerId) {
    const PlayerTeam* team = table.Find(playerId);
    return team != nullptr ? *team : PlayerTeam::None;
}

void Write(PlayerTeamTable& table, const std::string& playerId, PlayerTeam team) {
    if (team == PlayerTeam::None)
        table.Erase(playerId);
    else
        table.Set(playerId, team);
}

bool AllKnown(const PlayerTeamTable& table) {
    return std::all_of(table.begin(), table.end(),
                       [](const auto& entry) { return IsKnownTeam(entry.second); });
}

}  // namespace

TeamController::TeamController(GameMode::GameModeController* gameMode, GameData::GameDataManager* gameData)
    : gameModeController(gameMode), gameDataManager(gameData) {
    if (gameModeController != nullptr) {
        gameModeController->ActionEvents().TeamAssigned.Subscribe(this, &TeamController::OnTeamAssigned);
        gameModeController->ActionEvents().MasterClientSwitched.Subscribe(this,
                                                                          &TeamController::OnMasterClientSwitched);
    }
}

TeamController::~TeamController() {
    if (gameModeController != nullptr) {
        gameModeController->ActionEvents().TeamAssigned.Unsubscribe(this, &TeamController::OnTeamAssigned);
        gameModeController->ActionEvents().MasterClientSwitched.Unsubscribe(this,
                                                                            &TeamController::OnMasterClientSwitched);
    }
}

// --- Publishing ---

void TeamController::CreateNewTeam(const std::vector<std::string>& seekers, const std::vector<std::string>& hiders) {
    isStartTableUnpublished = false;  // superseded: the table below is published (or marked) in its place
    ReconcileMastership();
    if (hasStartTable && !IsMaster()) {
        // The master's start table came first: it is this match's table, published already. This client's own
        // lists would only make its table differ from everyone else's.
        Utilities::DebugLogHelper::Log("TeamController: the master's start table is already applied; keeping it",
                                       Utilities::LogChannel::Development);
        return;
    }
    isTeamAssigned = false;
    for (const std::string& id : seekers)
        appliedTeamData.Set(id, PlayerTeam::Seeker);
    for (const std::string& id : hiders)
        appliedTeamData.Set(id, PlayerTeam::Hider);
    RebuildTable();
    AssignNewTeam();
}

void TeamController::SetPlayerTeam(const std::string& playerId, PlayerTeam newTeam) {
    ReconcileMastership();
    const PlayerTeam current = GetTeam(playerId);
    if (current == newTeam)
        return;
    PlayerTeamTable newTeams;
    newTeams.Set(playerId, newTeam);
    PlayerTeamTable oldTeams;
    oldTeams.Set(playerId, current);
    AssignTeamActionData record(GameMode::NewRecord{}, std::move(newTeams), std::move(oldTeams));
    // Only the master's publication reaches the room; elsewhere the decision changes nothing.
    if (!IsMaster())
        return;
    // Written ahead (before Publish: in single player the record comes back inside it).
    pendingDecisions.push_back(PendingDecision{record.ID, playerId, newTeam});
    RebuildTable();
    Publish(record);
}

void TeamController::SwitchPlayerTeam(const std::string& playerId) {
    SetPlayerTeam(playerId, GetTeam(playerId) == PlayerTeam::Hider ? PlayerTeam::Seeker : PlayerTeam::Hider);
}

void TeamController::RemovePlayerTeam(const std::string& playerId) {
    SetPlayerTeam(playerId, PlayerTeam::None);
}

void TeamController::OnMasterClientSwitched() {
    ReconcileMastership();
}

void TeamController::AssignNewTeam() {
    if (!IsMaster()) {
        isStartTableUnpublished = true;
        return;
    }
    isStartTableUnpublished = false;
    Publish(AssignTeamActionData(GameMode::NewRecord{}, assignTeamData, std::nullopt));
}

void TeamController::Publish(const AssignTeamActionData& record) {
    GameMode::BasePlayerModeController* handler =
        gameModeController != nullptr ? gameModeController->GameModeHandler() : nullptr;
    if (handler != nullptr)
        handler->SetRoomProperty(GameMode::GameModeConfig::AssignTeamKey, record);
}

// The room service delivers every record a master had accepted before it tells that the master moved, so a client
// that is not master (any more) has received all of its decisions that will ever arrive: the rest were refused.
void TeamController::ReconcileMastership() {
    if (IsMaster()) {
        if (isStartTableUnpublished) {
            // The old master left before its start table reached the room; every client waits for one.
            isStartTableUnpublished = false;
            Publish(AssignTeamActionData(GameMode::NewRecord{}, assignTeamData, std::nullopt));
        }
        return;
    }
    if (pendingDecisions.empty())
        return;
    Utilities::DebugLogHelper::LogWarning("TeamController: no longer master; dropping " +
                                              std::to_string(pendingDecisions.size()) +
                                              " team change(s) the room never confirmed",
                                          Utilities::LogChannel::Development);
    pendingDecisions.clear();
    RebuildTable();
}

// --- Applying ---

void TeamController::OnTeamAssigned(const AssignTeamActionData& record) {
    Apply(record.NewPlayerTeamById, record.OldPlayerTeamById, &record.ID);
}

void TeamController::AssignTeam(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams) {
    // Copies: a caller may pass this controller's own tables, which applying rewrites.
    const PlayerTeamTable newCopy = newTeams;
    const std::optional<PlayerTeamTable> oldCopy = oldTeams;
    Apply(newCopy, oldCopy, nullptr);
}

void TeamController::Apply(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams,
                           const Utilities::Guid* recordId) {
    if (!AllKnown(newTeams) || (oldTeams && !AllKnown(*oldTeams))) {
        Utilities::DebugLogHelper::LogError("TeamController: refused a team table naming an unknown team",
                                            Utilities::LogChannel::Development);
        return;
    }
    // Not ReconcileMastership: publishing from inside an applied record would nest records in single player.
    if (!IsMaster() && !pendingDecisions.empty()) {
        pendingDecisions.clear();
    }
    ConfirmPending(newTeams, oldTeams, recordId);
    isTeamAssigned = true;
    UpdateTeam(newTeams, oldTeams);
    if (IsAllTeamsContinueToPlay())
        SetLastestSurvivePlayer();
    else
        CannotContinueToPlay.Invoke();
}

// The record of a decision this client wrote ahead came back: it is now part of the applied table.
void TeamController::ConfirmPending(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams,
                                    const Utilities::Guid* recordId) {
    if (recordId != nullptr) {
        std::erase_if(pendingDecisions, [&](const PendingDecision& p) { return p.recordId == *recordId; });
        return;
    }
    // Called with bare tables: this client's records come back in the order it published them.
    if (!oldTeams || newTeams.size() != 1 || pendingDecisions.empty())
        return;
    const auto& [playerId, team] = *newTeams.begin();
    if (pendingDecisions.front().playerId == playerId && pendingDecisions.front().team == team)
        pendingDecisions.erase(pendingDecisions.begin());
}

void TeamController::UpdateTeam(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams) {
    if (!firstTeamData)
        firstTeamData = newTeams;
    if (!oldTeams) {
        // A start table is the master's whole table: every client takes its content and its order, whatever its
        // own CreateNewTeam wrote (the last surviving hider and the first seeker depend on the order).
        appliedTeamData.Clear();
        for (const auto& [playerId, team] : newTeams)
            Write(appliedTeamData, playerId, team);
        // Published by the master that sent it: nothing for a later master to publish again.
        isStartTableUnpublished = false;
        hasStartTable = true;
    } else {
        // Written on every client, the master included (idempotent where the master wrote ahead), so a client
        // that became master after the record was published holds what the others hold.
        for (const auto& [playerId, team] : newTeams)
            Write(appliedTeamData, playerId, team);
    }
    RebuildTable();

    if (oldTeams) {
        for (const auto& [playerId, team] : newTeams) {
            if (team == PlayerTeam::None || !oldTeams->Contains(playerId))
                continue;
            if (playerId == localPlayerId)
                LocalPlayerTeamChanged.Invoke(team == PlayerTeam::Seeker);
            if (team != PlayerTeam::Seeker)
                ++comebackCountByPlayerId[playerId];
        }
    }
    PlayerTeamChanged.Invoke();
    UpdateTeamCompleted.Invoke(assignTeamData);
}

void TeamController::RebuildTable() {
    assignTeamData = appliedTeamData;
    for (const PendingDecision& decision : pendingDecisions)
        Write(assignTeamData, decision.playerId, decision.team);
    seekerCount = static_cast<int32_t>(std::count_if(assignTeamData.begin(), assignTeamData.end(),
                                                     [](const auto& e) { return e.second == PlayerTeam::Seeker; }));
}

void TeamController::SetLastestSurvivePlayer() {
    lastestSurvivePlayerId.clear();
    if (GetPlayerAmount() != seekerCount + 1)
        return;
    for (const auto& [playerId, team] : assignTeamData) {
        if (team == PlayerTeam::Hider) {
            lastestSurvivePlayerId = playerId;
            return;
        }
    }
}

bool TeamController::IsMaster() const {
    // Without a game-mode controller this is the only client: its decisions are final and go nowhere.
    return gameModeController == nullptr || gameModeController->IsMasterClient();
}

// --- Queries ---

PlayerTeam TeamController::GetTeam(const std::string& playerId) const {
    return Lookup(assignTeamData, playerId);
}

PlayerTeam TeamController::GetFirstAssignTeamOfPlayer(const std::string& playerId) const {
    return firstTeamData ? Lookup(*firstTeamData, playerId) : PlayerTeam::None;
}

std::optional<std::string> TeamController::GetFirstSeekerId() const {
    if (firstTeamData)
        for (const auto& [playerId, team] : *firstTeamData)
            if (team == PlayerTeam::Seeker)
                return playerId;
    return std::nullopt;
}

int32_t TeamController::GetPlayerAmount() const {
    return static_cast<int32_t>(assignTeamData.size());
}

bool TeamController::IsAllSeekerTeam() const {
    return GetPlayerAmount() == seekerCount;
}

bool TeamController::IsPlayerStillOnFirstTeam(const std::string& playerId) const {
    return GetFirstAssignTeamOfPlayer(playerId) == GetTeam(playerId);
}

bool TeamController::IsPlayerWin(const std::string& playerId) const {
    if (GetFirstAssignTeamOfPlayer(playerId) == PlayerTeam::Seeker)
        return IsAllSeekerTeam();
    return IsPlayerStillOnFirstTeam(playerId);
}

bool TeamController::IsLocalPlayerWin() const {
    return IsPlayerWin(localPlayerId);
}

bool TeamController::IsLastSurviveHider(const std::string& playerId) const {
    return !lastestSurvivePlayerId.empty() && lastestSurvivePlayerId == playerId;
}

bool TeamController::IsPlayerComeback(const std::string& playerId) const {
    return GetComebackCount(playerId) > 0;
}

int32_t TeamController::GetComebackCount(const std::string& playerId) const {
    const int32_t* count = comebackCountByPlayerId.Find(playerId);
    return count != nullptr ? *count : 0;
}

bool TeamController::IsAllTeamsContinueToPlay() const {
    const int32_t minPlayers = gameDataManager != nullptr ? gameDataManager->GetMinPlayerPerRoom() : 0;
    const int32_t minSeekers = gameDataManager != nullptr ? gameDataManager->GetMinSeekerPerRoom() : 0;
    int32_t firstTeamSeekers = 0;
    bool anyHider = false;
    for (const auto& [playerId, team] : assignTeamData) {
        if (team == PlayerTeam::Seeker && GetFirstAssignTeamOfPlayer(playerId) == PlayerTeam::Seeker)
            ++firstTeamSeekers;
        anyHider = anyHider || team == PlayerTeam::Hider;
    }
    return GetPlayerAmount() >= minPlayers && firstTeamSeekers >= minSeekers && anyHider;
}

void TeamController::ResetTeam() {
    seekerCount = 0;
    isTeamAssigned = false;
    isStartTableUnpublished = false;
    hasStartTable = false;
    localPlayerId.clear();
    lastestSurvivePlayerId.clear();
    firstTeamData.reset();
    appliedTeamData.Clear();
    pendingDecisions.clear();
    assignTeamData.Clear();
    comebackCountByPlayerId.Clear();
}

}  // namespace Korvel::Hushling::Team
