/*
 * Serialises a team assignment, describes it for logs and checks its team values. The old table is
 * optional: when absent it passes the check and leaves its log heading empty.
 */
#include "game/match/protocol/AssignTeamActionData.h"

#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

namespace {
// Takes a pointer so that GetInfo can pass null for an absent table; null and empty tables both
// give empty text.
std::string TableInfo(const Team::PlayerTeamTable* table) {
    std::string info;
    if (table == nullptr)
        return info;
    for (const auto& [playerId, team] : *table)
        info += "PlayerID   = " + playerId + "\nPlayerTeam = " + ToString(team) + "\n\n";
    return info;
}
// Stops at the first unknown team; an empty table passes.
bool AllKnown(const Team::PlayerTeamTable& table) {
    for (const auto& entry : table)
        if (!IsKnownTeam(entry.second))
            return false;
    return true;
}
}  // namespace

bool AssignTeamActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

std::string AssignTeamActionData::GetInfo() const {
    return BaseGameModeActionData::GetInfo() + "New Team:\n" + TableInfo(&NewPlayerTeamById) + "Old Team:\n" +
           TableInfo(OldPlayerTeamById ? &*OldPlayerTeamById : nullptr);
}

bool AssignTeamActionData::IsWellFormed() const {
    return AllKnown(NewPlayerTeamById) && (!OldPlayerTeamById || AllKnown(*OldPlayerTeamById));
}

}  // namespace Korvel::Hushling::GameMode
