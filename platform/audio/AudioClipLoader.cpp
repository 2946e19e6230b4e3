/*
 * Connects the asset system to the WAV decoder: the bytes of an audio entry become a clip named
 * after its address, and a decoding error becomes a failed load.
 */
#include "platform/audio/AudioClipLoader.h"

#include "platform/assets/AssetSystem.h"
#include "platform/audio/AudioClip.h"

namespace Korvel::Platform::Audio {

void InstallClipLoader(Assets::AssetSystem& assets) {
    assets.SetLoader(Assets::AssetType::Audio, [](const Assets::ResourceLocation& location, std::string bytes) {
        std::string error;
        auto clip = AudioClip::FromWav(bytes, location.address, error);
        if (!clip)
            return Assets::LoadedAsset::Failure("is not a usable WAV file: " + error);
        return Assets::LoadedAsset::Of(clip);
    });
}

}  // namespace Korvel::Platform::Audio
