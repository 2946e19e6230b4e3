/*
 * Builds the paths of a skin set's two clips; each call passes the clip name twice, as the test
 * for having one and as the file.
 */
#include "game/match/gamedata/SkinData.h"

#include "game/match/gamedata/GameDataPath.h"

namespace Korvel::Hushling::GameData {

std::string SkinSetData::AnimationIdlePath() const {
    return GameDataPath::Character(AnimationIdle, "ShowcaseIdle/", AnimationIdle);
}

std::string SkinSetData::AnimationMvpPath() const {
    return GameDataPath::Character(AnimationMvp, "Mvp/", AnimationMvp);
}

}  // namespace Korvel::Hushling::GameData
