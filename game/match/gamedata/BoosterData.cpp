#include "game/match/gamedata/BoosterData.h"

#include "game/match/gamedata/GameDataPath.h"

namespace Korvel::Hushling::GameData {

Team::PlayerTeam BoosterData::PlayerTeam() const {
    return GameDataPath::ToLower(team) == "seeker" ? Team::PlayerTeam::Seeker : Team::PlayerTeam::Hider;
}

std::string BoosterData::BoosterPrefabName() const {
    return "booster_" + (Type != nullptr ? GameDataPath::ToLower(Type->ShortName()) : std::string());
}

}  // namespace Korvel::Hushling::GameData
