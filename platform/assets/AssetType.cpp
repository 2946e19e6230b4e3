/*
 * Converts between AssetType values and their catalogue names by scanning one small table in both
 * directions, so a new type needs a row there before it can be printed or parsed.
 */
#include "platform/assets/AssetType.h"

#include <array>
#include <utility>

namespace Korvel::Platform::Assets {

namespace {
constexpr std::array<std::pair<AssetType, std::string_view>, 9> names{{
    {AssetType::Any, "any"},
    {AssetType::Scene, "scene"},
    {AssetType::Prefab, "prefab"},
    {AssetType::Text, "text"},
    {AssetType::Json, "json"},
    {AssetType::Audio, "audio"},
    {AssetType::Sprite, "sprite"},
    {AssetType::Binary, "binary"},
    {AssetType::Animation, "animation"},
}};
}  // namespace

std::string_view ToString(AssetType type) {
    for (auto& [t, name] : names)
        if (t == type)
            return name;
    return "unknown";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
    // The Any row serves ToString alone; skipping it here makes "any" parse to nullopt.
    for (auto& [t, n] : names)
        if (n == name && t != AssetType::Any)
            return t;
    return std::nullopt;
}

}  // namespace Korvel::Platform::Assets
