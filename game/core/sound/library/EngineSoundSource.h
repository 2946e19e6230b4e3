#pragma once

#include <deque>

#include "game/core/sound/library/SoundSource.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Audio {
class AudioSource;
}

namespace Korvel::Sound {

// A sound source whose plays use voices on its own object, kept in a first-in-first-out queue while idle. The
// voices live and die with the object: a play still sounding when the object goes ends with it.
class EngineSoundSource : public SoundSource {
public:
    // The next idle voice, else a new one on this object; its play-on-awake flag follows this source's.
    Platform::Audio::AudioSource* GetAvailableEngineAudioSource();
    // Internal to the player: a voice whose play ended.
    void ReturnEngineAudioSource(Platform::Audio::AudioSource* voice);
    size_t IdleVoiceCount() const { return engineSourcePool.size(); }

private:
    std::deque<Engine::Ref<Platform::Audio::AudioSource>> engineSourcePool;
};

}  // namespace Korvel::Sound
