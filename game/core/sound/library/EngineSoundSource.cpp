/*
 * Recycles the voices on one object: a voice handed out here leaves the idle queue and rejoins it
 * only through ReturnEngineAudioSource.
 */
#include "game/core/sound/library/EngineSoundSource.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Sound {

Platform::Audio::AudioSource* EngineSoundSource::GetAvailableEngineAudioSource() {
    Platform::Audio::AudioSource* voice = nullptr;
    // Queued references that no longer yield a voice are dropped until a usable one turns up.
    while (voice == nullptr && !engineSourcePool.empty()) {
        voice = engineSourcePool.front().Get();
        engineSourcePool.pop_front();
    }
    if (voice == nullptr)
        voice = gameObject()->AddComponent<Platform::Audio::AudioSource>();
    voice->playOnAwake = playOnAwake;
    return voice;
}

void EngineSoundSource::ReturnEngineAudioSource(Platform::Audio::AudioSource* voice) {
    if (voice != nullptr && !IsDestroyed())
        engineSourcePool.emplace_back(voice);
}

}  // namespace Korvel::Sound
