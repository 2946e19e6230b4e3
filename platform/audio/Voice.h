#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/Rolloff.h"
#include "platform/engine/Math.h"

namespace Korvel::Engine {
class Transform;
}

namespace Korvel::Platform::Audio {

class AudioClip;
class AudioEngine;
class AudioMixerGroup;

enum class VoiceState { Stopped, Scheduled, Playing, Paused };

// One playing sound: a clip with its play settings and its play state, advanced by its AudioEngine once per
// frame by the frame's unscaled time (audio runs in real time; the game's time scale does not bend it). A voice
// started during a frame is first advanced in the next one, so a non-looping voice reads as stopped from the
// first frame whose clock has moved length / pitch past the frame it was started in; a looping one wraps.
// Plain object; AudioSource is the component form. Main thread only.
class Voice {
public:
    // Registers with `engine` (nullptr: a detached voice that only moves when Advance is called by hand).
    explicit Voice(AudioEngine* engine = nullptr);
    virtual ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Settings.
    const std::shared_ptr<const AudioClip>& clip() const { return voiceClip; }
    // Changing the clip stops the voice.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    bool loop = false;
    bool mute = false;
    float volume() const { return voiceVolume; }
    void SetVolume(float value);  // 0..1
    float pitch() const { return voicePitch; }
    void SetPitch(float value);  // -3..3; negative plays backwards
    // 0: 2D (no distance attenuation), 1: fully 3D.
    float spatialBlend() const { return blend; }
    void SetSpatialBlend(float value);
    RolloffMode rolloffMode = RolloffMode::Logarithmic;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    RolloffCurve customRolloff;
    // The mixer group this voice plays into; none plays straight to the output.
    std::shared_ptr<AudioMixerGroup> outputGroup;

    // Where the voice sounds from: the followed transform's world position, else `position`.
    Engine::Vector3 position{0, 0, 0};
    void Follow(const Engine::Transform* transform) { followed = transform; }
    Engine::Vector3 WorldPosition() const;

    // Play state.
    void Play();  // from the start (the end for a negative pitch), or from a time set while stopped
    void PlayDelayed(double delaySeconds);
    void Stop();
    void Pause();
    void UnPause();
    // True while playing or waiting out a delay; false while paused or stopped.
    bool isPlaying() const { return state == VoiceState::Playing || state == VoiceState::Scheduled; }
    VoiceState playState() const { return state; }
    // The play head in clip seconds; 0 once stopped.
    float time() const { return static_cast<float>(head); }
    double timeAsDouble() const { return head; }
    void SetTime(double seconds);  // clamped to the clip
    int64_t timeSamples() const;
    void SetTimeSamples(int64_t frames);

    // The gain this voice plays at for a listener at `listener`: volume x group gains x, blended by the spatial
    // blend, the distance attenuation; 0 when muted. The play state is not part of it.
    float GainFor(const Engine::Vector3& listener) const;

    // Moves the play state on by `seconds` of real time. The engine calls it each frame with the frame number,
    // and a voice started in that same frame does not move.
    void Advance(double seconds, int64_t frame = -1);

    // Leaves the engine: the voice stops moving with the frame (a destroyed source does this at once).
    void Detach();

    // Internal to AudioEngine.
    void DetachFromEngine() { engine = nullptr; }
    size_t engineIndex = 0;

protected:
    // Puts settings written directly (by data) back into their ranges.
    void ClampSettings();

    float voiceVolume = 1.0f;
    float voicePitch = 1.0f;
    float blend = 0.0f;

private:
    int64_t CurrentFrame() const;
    void Begin(VoiceState next);

    AudioEngine* engine = nullptr;
    const Engine::Transform* followed = nullptr;
    std::shared_ptr<const AudioClip> voiceClip;
    VoiceState state = VoiceState::Stopped;
    VoiceState stateBeforePause = VoiceState::Stopped;
    double head = 0.0;
    double delayLeft = 0.0;
    int64_t startFrame = -1;
};

}  // namespace Korvel::Platform::Audio
