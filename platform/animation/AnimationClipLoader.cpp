/*
 * Registers a loader that parses an animation asset's bytes and hands the document to
 * AnimationClip::FromJson, reporting either failure as a failed LoadedAsset.
 */
#include "platform/animation/AnimationClipLoader.h"

#include <nlohmann/json.hpp>

#include "platform/animation/AnimationClip.h"
#include "platform/assets/AssetSystem.h"

namespace Korvel::Platform::Animation {

void InstallClipLoader(Assets::AssetSystem& assets) {
    assets.SetLoader(Assets::AssetType::Animation, [](const Assets::ResourceLocation& location, std::string bytes) {
        nlohmann::json data = nlohmann::json::parse(bytes, nullptr, false);
        if (data.is_discarded() || !data.is_object())
            return Assets::LoadedAsset::Failure("is not an animation clip document");
        std::string_view address = location.address;
        // "clips/hero/run" gives "run". Without a slash, find_last_of returns npos, and npos + 1
        // wraps to 0, so the whole address is used.
        std::string_view fallback = address.substr(address.find_last_of('/') + 1);
        std::shared_ptr<const AnimationClip> clip = AnimationClip::FromJson(data, location.path, fallback);
        if (!clip)
            return Assets::LoadedAsset::Failure("is not a usable animation clip");
        return Assets::LoadedAsset::Of(clip);
    });
}

}  // namespace Korvel::Platform::Animation
