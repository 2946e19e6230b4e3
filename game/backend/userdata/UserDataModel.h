#pragma once

#include <map>
#include <string>
#include <vector>

namespace Korvel::Hushling::GameMode {
class StageId;
}

namespace Korvel::Hushling::UserData {

// What the player chose for the coming match.
struct UserDecision {
    // The stage of the match (its StageName is the stage scene's address); set on every client when the match
    // starts.
    const GameMode::StageId* SelectedStageID = nullptr;
};

// The player's profile as the backend answers it (the part the app flow reads).
struct PlayerModel {
    std::string Id;
    std::string Name;
    // Tutorial group id -> the checkpoint ids the player finished.
    std::map<std::string, std::vector<std::string>> Tutorials;
};

// The signed-in player's data.
class UserDataModel {
public:
    explicit UserDataModel(PlayerModel player) : PlayerData(std::move(player)) {}
    PlayerModel PlayerData;
    UserData::UserDecision UserDecision;
    // Stores the stage as the selected stage; nothing else.
    void SetStageId(const GameMode::StageId* stage) { UserDecision.SelectedStageID = stage; }
    bool HasFinishedTutorial(const std::string& tutorialId) const {
        return !tutorialId.empty() && PlayerData.Tutorials.contains(tutorialId);
    }
};

}  // namespace Korvel::Hushling::UserData
