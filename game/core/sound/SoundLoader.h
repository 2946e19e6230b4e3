#pragma once

#include <map>
#include <memory>
#include <vector>

#include "game/core/sound/GameSoundConfig.h"
#include "platform/engine/Task.h"

namespace Korvel::AssetManagement {
class AssetManager;
}

namespace Korvel::Hushling::Sound {

struct SoundWithAssetRef {
    AssetManagement::AssetKey AssetReference;
    std::shared_ptr<const GameEngineSoundReference> SoundReference;  // none when the clip gave nothing
};

// Sound id to playable sound: loads each sound's clip on demand through the registered asset manager (its own
// one when none is registered) and keeps what it got, a failed load included, until ReleaseAllLoadedSound.
// Main thread only; tasks it started end harmlessly when it goes first.
class SoundLoader {
public:
    SoundLoader();
    ~SoundLoader();
    SoundLoader(const SoundLoader&) = delete;
    SoundLoader& operator=(const SoundLoader&) = delete;

    // The sounds by id; a later entry for an id already listed is refused.
    void Init(const std::vector<AssetRefWithSoundID>& soundReferenceList);
    // The loaded sound at once when it is cached; none for an id without a sound (None, null, unlisted);
    // else once its clip has loaded (none when the clip gave nothing).
    Engine::Task<std::shared_ptr<const GameEngineSoundReference>> GetSound(const SoundID* soundID);
    // Releases the clip of every loaded sound and forgets them, so later plays load again.
    void ReleaseAllLoadedSound();
    bool IsLoaded(const SoundID* soundID) const { return loadedSoundDict.contains(soundID); }

private:
    Engine::Task<std::shared_ptr<const GameEngineSoundReference>> LoadSound(AssetRefWithSoundID entry);
    AssetManagement::AssetManager& Assets();

    std::shared_ptr<SoundLoader*> self;
    std::unique_ptr<AssetManagement::AssetManager> ownAssetManager;
    std::map<const SoundID*, AssetRefWithSoundID> soundWithIDDict;
    std::map<const SoundID*, SoundWithAssetRef> loadedSoundDict;
};

}  // namespace Korvel::Hushling::Sound
