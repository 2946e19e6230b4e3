/*
 * Ties a Voice to the life of a scene component. The voice joins the current runtime's engine on
 * construction, Awake repairs the loaded settings and attaches the transform, and enabling may
 * start playback.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioEngine.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Audio::AudioSource, "Korvel.Platform.Audio.AudioSource")

namespace Korvel::Platform::Audio {

namespace {
AudioEngine* CurrentEngine() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? &AudioEngine::Of(*runtime) : nullptr;
}
}  // namespace

// Without a current runtime the engine is null and the voice starts out detached.
AudioSource::AudioSource() : Voice(CurrentEngine()) {}

void AudioSource::Fields(Engine::FieldVisitor& v) {
    v("volume", voiceVolume);
    v("pitch", voicePitch);
    v("loop", loop);
    v("mute", mute);
    v("playOnAwake", playOnAwake);
    v("spatialBlend", blend);
    v("rolloffMode", rolloffMode);
    v("minDistance", minDistance);
    v("maxDistance", maxDistance);
}

void AudioSource::Awake() {
    // Fields writes the members directly, past the setters, so their ranges are restored here.
    ClampSettings();
    Follow(&transform());
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip())
        Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
    Follow(nullptr);
    Detach();
}

}  // namespace Korvel::Platform::Audio
