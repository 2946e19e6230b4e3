#pragma once

#include <map>
#include <string>
#include <vector>

namespace Korvel::Hushling::UserData {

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
    bool HasFinishedTutorial(const std::string& tutorialId) const {
        return !tutorialId.empty() && PlayerData.Tutorials.contains(tutorialId);
    }
};

}  // namespace Korvel::Hushling::UserData
