#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/core/utilities/OrderedMap.h"
#include "game/match/protocol/BaseGameModeActionData.h"
#include "game/match/rules/PlayerTeam.h"

namespace Korvel::Hushling::GameMode {

// Room property "AssignTeam", from the master client for a new team table (no old table) or a team switch (the
// switched players' new and old teams).
class AssignTeamActionData final : public BaseGameModeActionData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.AssignTeamActionData";

    AssignTeamActionData() = default;
    AssignTeamActionData(NewRecord, Team::PlayerTeamTable newTeams, std::optional<Team::PlayerTeamTable> oldTeams)
        : BaseGameModeActionData(NewRecord{}),
          NewPlayerTeamById(std::move(newTeams)),
          OldPlayerTeamById(std::move(oldTeams)) {}

    Team::PlayerTeamTable NewPlayerTeamById;
    std::optional<Team::PlayerTeamTable> OldPlayerTeamById;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    // Every team is None, Hider or Seeker.
    bool IsWellFormed() const override;

    template <class V>
    void Members(V& v) {
        BaseGameModeActionData::Members(v);
        v("NewPlayerTeamById", NewPlayerTeamById);
        v("OldPlayerTeamById", OldPlayerTeamById);
    }
};

}  // namespace Korvel::Hushling::GameMode
