#pragma once

namespace Korvel::Platform::Assets {
class AssetSystem;
}

namespace Korvel::Platform::Animation {

// Makes the asset system read catalogued "animation" entries as AnimationClip (the clip's data form, see
// AnimationClip::FromJson). The clip's own "name" is its name; a clip without one is named after the address's
// last segment. Installing it again changes nothing.
void InstallClipLoader(Assets::AssetSystem& assets);

}  // namespace Korvel::Platform::Animation
