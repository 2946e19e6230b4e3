#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/core/utilities/Guid.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::GameMode {
class GameModeController;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}

namespace Korvel::Hushling::Team {

// The teams of a match and the rules built on them: who seeks, who is still on his first team (a caught hider
// plays on as a ghost on the seeker team; a revived ghost comes back to the hiders), comebacks, whether the match
// can go on, the last surviving hider and who has won.
//
// Every change is decided by the room's master client and published as the room property "AssignTeam"; every
// client, the master included, applies the record when the match protocol delivers it (this controller follows
// the game-mode controller's TeamAssigned event; AssignTeam may also be called directly with the tables).
//
// Same tables on every client: the table a client applies is built from the records alone (plus the local start
// table of CreateNewTeam, which the master's full table then replaces), so clients that saw the same records hold
// the same table in the same order. The master's own decisions are laid over it at once (write-ahead, so its next
// decision sees them) and kept apart until their records come back; a client that is no longer master drops the
// decisions whose records never came (the room service delivers a master's accepted records before the news that
// it lost the master role), so a new master starts from exactly what the others hold. A start table that was never
// published because its master left is published by the next master as soon as the room names it.
//
// One per application run, owned by the application root; `gameMode` (may be null: nothing is published) and
// `gameData` (may be null: the continue-to-play thresholds default to 0) must outlive it. Main thread only.
class TeamController {
public:
    TeamController(GameMode::GameModeController* gameMode, GameData::GameDataManager* gameData);
    ~TeamController();
    TeamController(const TeamController&) = delete;
    TeamController& operator=(const TeamController&) = delete;

    // --- Events (raised on the main thread while a record is applied) ---
    // The local player was switched; true when his new team is Seeker. Not raised for a start table or a removal.
    Engine::Event<bool> LocalPlayerTeamChanged;
    // After every applied record, before UpdateTeamCompleted.
    Engine::Event<> PlayerTeamChanged;
    // The applied record left too few players, first-team seekers or hiders for the match to go on.
    Engine::Event<> CannotContinueToPlay;
    // After every applied record, with the whole current table (valid during the call).
    Engine::Event<const PlayerTeamTable&> UpdateTeamCompleted;

    // --- Publishing (the deciding side) ---
    // Called on every client at the start of a match: clears IsTeamAssigned, writes the seekers then the hiders
    // into the table (a later id wins; the table is not cleared first), then the master publishes the whole table.
    // On a client that is not master and has applied the master's start table already, nothing changes.
    void CreateNewTeam(const std::vector<std::string>& seekers, const std::vector<std::string>& hiders);
    // Nothing when the player is on `newTeam` already; else the master writes the change at once (None removes
    // the player) and publishes {playerId: newTeam} with the old table {playerId: current team}. On any other
    // client nothing changes (the protocol publishes room properties from the master alone).
    void SetPlayerTeam(const std::string& playerId, PlayerTeam newTeam);
    // To Seeker from Hider, else to Hider (a catch, a revive).
    void SwitchPlayerTeam(const std::string& playerId);
    // SetPlayerTeam(playerId, None): a player left the match.
    void RemovePlayerTeam(const std::string& playerId);
    // The master role moved (the game-mode controller's MasterClientSwitched): a client that lost it drops its
    // unconfirmed decisions, a client that won it publishes a start table that its old master never did. Also
    // done on each decision and each applied record.
    void OnMasterClientSwitched();

    // --- Applying (every client) ---
    // Sets IsTeamAssigned and applies the tables: without `oldTeams` a start table (becomes the table), with it a
    // switch (its entries are written; a switch to Hider counts a comeback). A table naming a team that is no
    // member is refused with an error and changes nothing. Then the
    // continue-to-play test: when it holds the last surviving hider is updated, else CannotContinueToPlay.
    void AssignTeam(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams);

    // --- Queries (on an empty controller: None, false, 0 or empty) ---
    PlayerTeam GetTeam(const std::string& playerId) const;
    // The player's team in the first applied table; None when absent or when there is none.
    PlayerTeam GetFirstAssignTeamOfPlayer(const std::string& playerId) const;
    // The first Seeker of the first applied table, in table order.
    std::optional<std::string> GetFirstSeekerId() const;
    int32_t GetPlayerAmount() const;
    bool IsAllSeekerTeam() const;
    bool IsPlayerStillOnFirstTeam(const std::string& playerId) const;
    // A first-team seeker wins when everybody is a seeker; anybody else when still on his first team (so also a
    // player in neither table).
    bool IsPlayerWin(const std::string& playerId) const;
    bool IsLocalPlayerWin() const;
    bool IsLastSurviveHider(const std::string& playerId) const;
    bool IsPlayerComeback(const std::string& playerId) const;
    int32_t GetComebackCount(const std::string& playerId) const;
    // At least the minimum players of a room, at least the minimum first-team seekers, at least one hider.
    bool IsAllTeamsContinueToPlay() const;

    const PlayerTeamTable& AssignTeamData() const { return assignTeamData; }
    const std::optional<PlayerTeamTable>& FirstTeamData() const { return firstTeamData; }
    bool IsTeamAssigned() const { return isTeamAssigned; }
    const std::string& LocalPlayerId() const { return localPlayerId; }
    void AssignLocalPlayerId(const std::string& id) { localPlayerId = id; }
    // Empties everything (the end of a match); the events keep their subscribers.
    void ResetTeam();

private:
    // A change the master published and wrote ahead, waiting for its record.
    struct PendingDecision {
        Utilities::Guid recordId;
        std::string playerId;
        PlayerTeam team = PlayerTeam::None;
    };

    void OnTeamAssigned(const GameMode::AssignTeamActionData& record);
    void Apply(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams,
               const Utilities::Guid* recordId);
    void UpdateTeam(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams);
    void ConfirmPending(const PlayerTeamTable& newTeams, const std::optional<PlayerTeamTable>& oldTeams,
                        const Utilities::Guid* recordId);
    void ReconcileMastership();
    void AssignNewTeam();
    void Publish(const GameMode::AssignTeamActionData& record);
    void RebuildTable();
    void SetLastestSurvivePlayer();
    bool IsMaster() const;

    GameMode::GameModeController* gameModeController;
    GameData::GameDataManager* gameDataManager;

    // What the records (and the local start table) made; the same on every client that saw the same records.
    PlayerTeamTable appliedTeamData;
    // This client's published decisions whose records have not come back, in publication order.
    std::vector<PendingDecision> pendingDecisions;
    // appliedTeamData with pendingDecisions laid over it: what the queries read.
    PlayerTeamTable assignTeamData;
    std::optional<PlayerTeamTable> firstTeamData;
    Utilities::OrderedMap<std::string, int32_t> comebackCountByPlayerId;
    int32_t seekerCount = 0;
    std::string lastestSurvivePlayerId;
    std::string localPlayerId;
    bool isTeamAssigned = false;
    // CreateNewTeam ran while this client was not master, and no start table has been applied since.
    bool isStartTableUnpublished = false;
    // A start table has been applied since the last reset.
    bool hasStartTable = false;
};

}  // namespace Korvel::Hushling::Team
