/*
 * Starts and stops sounds through the shared manager and keeps the ids of the plays it began. Both
 * ways of playing end in the same path: the manager returns an id, a real one goes into
 * playingSounds, and the manager's SoundEnded event later takes it out. The manager is looked up
 * on first use, and that lookup also subscribes to the event.
 */
#include "game/core/sound/library/SoundSource.h"

#include <stdexcept>

#include "game/core/sound/library/SoundManager.h"
#include "game/core/utilities/SafeInvoke.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Transform.h"

namespace Korvel::Sound {

using ::Korvel::Utilities::SafeInvoke;

void SoundSource::Fields(Engine::FieldVisitor& v) {
    v("is2D", is2D);
    v("minDistance", minDistance);
    v("maxDistance", maxDistance);
    v("rolloffMode", rolloffMode);
    v("stopAllOnDestroy", stopAllOnDestroy);
    v("isStopFading", isStopFading);
    v("stopFadingTime", stopFadingTime);
    v("playOnAwake", playOnAwake);
}

Engine::Vector3 SoundSource::GetPosition() const {
    return transform().position();
}

// A failed lookup leaves the pointer null, so the next call tries again; after a success the block
// is skipped, which keeps the subscription single.
SoundManager* SoundSource::Manager() {
    if (soundManager == nullptr) {
        soundManager = SoundManager::GetManager();
        if (soundManager != nullptr)
            soundManager->SoundEnded.Subscribe(this, &SoundSource::OnSoundEnded);
    }
    return soundManager;
}

int32_t SoundSource::Play(const std::shared_ptr<const SoundReference>& sound, bool isLoop) {
    SoundManager* manager = Manager();
    if (manager == nullptr)
        return SoundManager::kFailedPlayID;
    int32_t playID = is2D ? manager->Play(sound, isLoop, 1.0f) : manager->PlayAt(sound, isLoop, this, 1.0f);
    if (SoundManager::IsPlayID(playID))
        playingSounds.insert(playID);
    return playID;
}

int32_t SoundSource::Play(const std::string& soundPath, bool isLoop) {
    return SafeInvoke::InvokeWithResult(
        [&] {
            SoundManager* manager = Manager();
            if (manager == nullptr)
                throw std::logic_error("no sound manager");
            // Without a loader this stays null and is handed on to the manager as null.
            std::shared_ptr<const SoundReference> sound;
            if (manager->SoundAssetLoader())
                sound = manager->SoundAssetLoader()(soundPath);
            return Play(sound, isLoop);
        },
        SoundManager::kFailedPlayID);
}

void SoundSource::Stop(int32_t playID) {
    if (SoundManager* manager = Manager())
        manager->Stop(playID, isStopFading, stopFadingTime);
}

void SoundSource::StopAll() {
    // Walks a copy, because a stop that raises SoundEnded at once would erase from playingSounds
    // under the loop.
    std::set<int32_t> plays = playingSounds;
    for (int32_t playID : plays)
        Stop(playID);
}

void SoundSource::OnSoundEnded(int32_t playID) {
    playingSounds.erase(playID);
}

void SoundSource::OnDestroy() {
    // Tests the field instead of calling Manager(), which could subscribe during destruction.
    // Unsubscribing first keeps ends raised by StopAll from calling back here.
    if (soundManager != nullptr)
        soundManager->SoundEnded.Unsubscribe(this, &SoundSource::OnSoundEnded);
    if (stopAllOnDestroy)
        StopAll();
}

}  // namespace Korvel::Sound
