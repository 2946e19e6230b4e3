#pragma once

namespace Korvel::Platform::Assets {
class AssetSystem;
}

namespace Korvel::Platform::Audio {

// Makes "audio" catalogue entries load as AudioClip (decoded WAV). AudioEngine::Of installs it; call it directly
// to load clips through a runtime's assets before any voice exists.
void InstallClipLoader(Assets::AssetSystem& assets);

}  // namespace Korvel::Platform::Audio
