/*
 * Keeps the AudioEngine of the component's runtime informed about this listener: enabling adds it
 * to that engine, while disabling and destruction both ask for its removal.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioEngine.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Runtime.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Audio::AudioListener, "Korvel.Platform.Audio.AudioListener")

namespace Korvel::Platform::Audio {

void AudioListener::OnEnable() {
    AudioEngine::Of(*GetRuntime()).AddListener(this);
}

void AudioListener::OnDisable() {
    AudioEngine::Of(*GetRuntime()).RemoveListener(this);
}

void AudioListener::OnDestroy() {
    AudioEngine::Of(*GetRuntime()).RemoveListener(this);
}

}  // namespace Korvel::Platform::Audio
