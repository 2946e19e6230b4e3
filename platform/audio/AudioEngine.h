#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/engine/Ref.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Audio {

class AudioListener;
class Voice;

// The silent mixer of one runtime (Of(runtime) makes it on first use): every voice, the listeners, the master
// volume and pause, and the seam to an output device. Each frame, at its start (right after the clock), it
// advances every voice by the frame's unscaled time and renders the slice into the output when one is set. It
// also installs the WAV loader for "audio" entries of the asset catalogue, which makes the runtime's AssetSystem
// (and with it the catalogue's hold on scenes and templates). Main thread only.
class AudioEngine {
public:
    static AudioEngine& Of(Engine::Runtime& runtime);
    AudioEngine() = default;
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Gain applied to everything (0..1), and a pause of every voice that leaves their play state alone.
    float masterVolume() const { return master; }
    void SetMasterVolume(float value);
    bool paused = false;

    // The listener that hears: the most recently enabled one still enabled; nullptr when there is none (and
    // then nothing is audible).
    AudioListener* ActiveListener() const;
    // What a voice plays at now: its gain for the active listener times the master volume; 0 without a listener.
    float EffectiveGain(const Voice& voice) const;

    // Takes the output the mixer renders into (nullptr: none, the headless default).
    void SetOutput(std::shared_ptr<AudioOutput> output) { renderTarget = std::move(output); }

    // Advances every voice by `seconds` (the frame step calls this; tests and benchmarks may too).
    void Step(double seconds);

    size_t VoiceCount() const { return voices.size(); }
    size_t PlayingCount() const;
    int64_t CurrentFrame() const;

    // Internal to Voice and AudioListener.
    void Register(Voice* voice);
    void Unregister(Voice* voice);
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);

private:
    void Attach(Engine::Runtime& runtime);

    Engine::Runtime* runtime = nullptr;
    int phaseToken = 0;
    float master = 1.0f;
    std::vector<Voice*> voices;
    std::vector<Engine::Ref<AudioListener>> listeners;  // enable order
    std::shared_ptr<AudioOutput> renderTarget;
    std::vector<VoiceMix> mixScratch;
};

}  // namespace Korvel::Platform::Audio
