/*
 * Derives both asset names on each call through one helper, so the prefab and sprite names follow
 * the same rule.
 */
#include "game/match/gamedata/HidingObjectData.h"

#include "game/core/utilities/StringExtension.h"
#include "game/match/gamedata/GameDataPath.h"

namespace Korvel::Hushling::GameData {

namespace {
std::string PrefixedLower(const std::string& name) {
    // An empty name skips the check, which would refuse it, and yields "ho_".
    if (!name.empty() && !GameDataPath::IsSafeName(name))
        return {};
    return Utilities::StringExtension::ToLowerAscii("ho_" + name);
}
}  // namespace

std::string HidingObjectData::HidingObjectPrefabName() const {
    return PrefixedLower(AssetName);
}

std::string HidingObjectData::HidingObjectSpriteName() const {
    return PrefixedLower(IconName);
}

}  // namespace Korvel::Hushling::GameData
