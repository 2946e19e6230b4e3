#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/core/utilities/OrderedMap.h"
#include "game/match/gameplay/ResultPlayerNode.h"

namespace Korvel::Hushling::Gameplay {

// Every player's result line by player id, in the order the master wrote them: the content of the "EndGameplay"
// room property.
struct EndGameplayResult {
    Utilities::OrderedMap<std::string, ResultPlayerNode> PlayerResult;
};

// The match result the clients use and show: the first seeker's line, every other line highest score first, and
// the best scorer. First the room's, then the backend's.
class GameplayResultObjective {
public:
    GameplayResultObjective() = default;
    GameplayResultObjective(std::string bestScoreId, std::optional<ResultPlayerNode> seekerNode,
                            std::vector<ResultPlayerNode> hiderNodeList)
        : BestScoreId(std::move(bestScoreId)),
          SeekerNode(std::move(seekerNode)),
          HiderNodeList(std::move(hiderNodeList)) {}

    std::string Id;
    std::string BestScoreId;
    std::optional<ResultPlayerNode> SeekerNode;
    std::vector<ResultPlayerNode> HiderNodeList;

    // The first line of HiderNodeList with that player id.
    bool TryGetHiderResultByPlayerId(const std::string& playerId, ResultPlayerNode& result) const;
    // "Seeker : " and the seeker's text, then "Hider : " and each hider's text followed by "|".
    std::string GetInfo() const;

    friend bool operator==(const GameplayResultObjective&, const GameplayResultObjective&) = default;
};

}  // namespace Korvel::Hushling::Gameplay
