/*
 * Read-only helpers over a finished match result: a lookup among the hider lines and a one-line
 * text dump.
 */
#include "game/match/results/GameplayResultObjective.h"

namespace Korvel::Hushling::Gameplay {

bool GameplayResultObjective::TryGetHiderResultByPlayerId(const std::string& playerId,
                                                          ResultPlayerNode& result) const {
    // A miss leaves the caller's result untouched, so the returned flag must be checked first.
    for (const auto& node : HiderNodeList)
        if (node.PlayerId == playerId) {
            result = node;
            return true;
        }
    return false;
}

std::string GameplayResultObjective::GetInfo() const {
    std::string text = "Seeker : ";
    if (SeekerNode)
        text += SeekerNode->GetInfo();
    text += "Hider : ";
    for (const auto& node : HiderNodeList)
        text += node.GetInfo() + "|";
    return text;
}

}  // namespace Korvel::Hushling::Gameplay
