/*
 * Turns a sound id into a playable sound reference, loading the clip the first time it is asked
 * for. Init fills the table of known sounds, GetSound answers from the cache or starts LoadSound,
 * and LoadSound builds the reference and caches it when the clip arrives.
 */
#include "game/core/sound/SoundLoader.h"

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Sound {

using ::Korvel::Utilities::SharedContext;
using SoundPtr = std::shared_ptr<const GameEngineSoundReference>;

// A shared cell pointing at this loader. Running loads hold copies of it, and the destructor nulls
// it so they can tell that the loader is gone.
SoundLoader::SoundLoader() : self(std::make_shared<SoundLoader*>(this)) {}

SoundLoader::~SoundLoader() {
    *self = nullptr;
}

AssetManagement::AssetManager& SoundLoader::Assets() {
    if (auto* registered = SharedContext::Get<AssetManagement::AssetManager>())
        return *registered;
    if (!ownAssetManager)
        ownAssetManager =
            std::make_unique<AssetManagement::AssetManager>(std::make_unique<AssetManagement::AddressableService>());
    return *ownAssetManager;
}

void SoundLoader::Init(const std::vector<AssetRefWithSoundID>& soundReferenceList) {
    soundWithIDDict.clear();
    loadedSoundDict.clear();
    for (const auto& entry : soundReferenceList) {
        if (entry.id == nullptr)
            continue;
        // emplace keeps the entry already there, so the first listing of an id wins.
        if (!soundWithIDDict.emplace(entry.id, entry).second)
            Engine::Log::Warning("[SoundLoader] Init : " + std::string(entry.id->Value()) + " is listed twice");
    }
}

Engine::Task<SoundPtr> SoundLoader::GetSound(const SoundID* soundID) {
    if (auto loaded = loadedSoundDict.find(soundID); loaded != loadedSoundDict.end())
        return Engine::Task<SoundPtr>::FromResult(loaded->second.SoundReference);
    auto entry = soundWithIDDict.find(soundID);
    if (entry == soundWithIDDict.end())
        return Engine::Task<SoundPtr>::FromResult(SoundPtr());
    return LoadSound(entry->second);
}

// The entry is taken by value because the coroutine outlives the caller's reference; Init may
// clear the table while the clip loads.
Engine::Task<SoundPtr> SoundLoader::LoadSound(AssetRefWithSoundID entry) {
    std::shared_ptr<SoundLoader*> alive = self;
    auto loading = Assets().Load<Platform::Audio::AudioClip>(entry.assetReference);
    std::shared_ptr<const Platform::Audio::AudioClip> clip = co_await loading;
    SoundPtr sound;
    if (clip) {
        auto made = std::make_shared<GameEngineSoundReference>();
        made->SetClip(std::move(clip));
        made->soundTypeID = entry.soundTypeID;
        made->isLoop = entry.isLoop;
        made->volumeMultiplier = entry.volumeMultiplier;
        sound = std::move(made);
    }
    // The loader may have been destroyed during the await, so its members are reached only through
    // the cell. The sound is still returned to the waiting caller.
    if (*alive != nullptr)
        (*alive)->loadedSoundDict[entry.id] = SoundWithAssetRef{entry.assetReference, sound};
    co_return sound;
}

void SoundLoader::ReleaseAllLoadedSound() {
    for (auto& [id, loaded] : loadedSoundDict)
        Assets().Release(loaded.AssetReference);
    loadedSoundDict.clear();
}

}  // namespace Korvel::Hushling::Sound
