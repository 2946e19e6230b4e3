/*
 * Advances a runtime's voices once per frame and passes the slices they played to an optional
 * output. Of attaches the engine on first use, which hooks Step into a frame phase. Voices are
 * held as raw pointers, so each must be unregistered before it is destroyed; listeners are held as
 * Refs, and empty ones are skipped.
 */
#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/AssetSystem.h"
#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/Voice.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Platform::Audio {

AudioEngine& AudioEngine::Of(Engine::Runtime& runtime) {
    auto& engine = runtime.Extension<AudioEngine>();
    if (engine.runtime == nullptr)
        engine.Attach(runtime);
    return engine;
}

void AudioEngine::Attach(Engine::Runtime& rt) {
    runtime = &rt;
    InstallClipLoader(Assets::AssetSystem::Of(rt));
    phaseToken = rt.AddPhaseCallback(Engine::FramePhase::Network, [this] { Step(runtime->Clock().unscaledDeltaTime); });
}

AudioEngine::~AudioEngine() {
    for (Voice* v : voices)
        v->DetachFromEngine();
    // The callback captures this, so it must not outlive the engine.
    if (runtime != nullptr && phaseToken != 0)
        runtime->RemovePhaseCallback(phaseToken);
}

void AudioEngine::SetMasterVolume(float value) {
    // std::clamp would let NaN through and spoil the gains, so NaN leaves the old volume in place.
    if (!std::isnan(value))
        master = std::clamp(value, 0.0f, 1.0f);
}

int64_t AudioEngine::CurrentFrame() const {
    return runtime != nullptr ? runtime->Clock().frameCount : -1;
}

void AudioEngine::Register(Voice* voice) {
    voice->engineIndex = voices.size();
    voices.push_back(voice);
}

void AudioEngine::Unregister(Voice* voice) {
    size_t i = voice->engineIndex;
    if (i >= voices.size() || voices[i] != voice)
        return;
    // Fills the gap with the last voice instead of shifting: removing A from A, B, C leaves C, B,
    // and C's index becomes 0. Voice order is therefore not kept.
    voices[i] = voices.back();
    voices[i]->engineIndex = i;
    voices.pop_back();
}

void AudioEngine::AddListener(AudioListener* listener) {
    // Removing first prevents duplicates and puts a listener added again at the back, where
    // ActiveListener looks first.
    RemoveListener(listener);
    listeners.emplace_back(listener);
}

void AudioEngine::RemoveListener(AudioListener* listener) {
    std::erase_if(listeners, [listener](const Engine::Ref<AudioListener>& r) { return !r || r.Get() == listener; });
}

AudioListener* AudioEngine::ActiveListener() const {
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (AudioListener* l = it->Get(); l != nullptr && l->isActiveAndEnabled())
            return l;
    return nullptr;
}

float AudioEngine::EffectiveGain(const Voice& voice) const {
    AudioListener* listener = ActiveListener();
    if (listener == nullptr)
        return 0.0f;
    return voice.GainFor(listener->transform().position()) * master;
}

size_t AudioEngine::PlayingCount() const {
    return static_cast<size_t>(std::count_if(voices.begin(), voices.end(), [](Voice* v) { return v->isPlaying(); }));
}

void AudioEngine::Step(double seconds) {
    if (paused)
        return;
    int64_t frame = CurrentFrame();
    if (!renderTarget) {
        for (Voice* v : voices)
            v->Advance(seconds, frame);
        return;
    }
    mixScratch.clear();
    for (Voice* v : voices) {
        if (!v->isPlaying())
            continue;
        // Start position, pitch and gain are read before Advance, which changes the voice's state.
        VoiceMix mix;
        mix.clip = v->clip().get();
        mix.from = v->timeAsDouble();
        mix.pitch = v->pitch();
        mix.gain = EffectiveGain(*v);
        v->Advance(seconds, frame);
        mix.to = v->timeAsDouble();
        // A voice still playing that moved against its pitch has looped: at pitch 1, going from
        // 9.9 to 0.1 counts as a wrap. One that stopped does not.
        mix.wrapped = v->isPlaying() && (mix.pitch >= 0 ? mix.to < mix.from : mix.to > mix.from);
        mixScratch.push_back(mix);
    }
    renderTarget->Render(seconds, mixScratch);
}

}  // namespace Korvel::Platform::Audio
