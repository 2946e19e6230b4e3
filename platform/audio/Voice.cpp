/*
 * Holds the play state of one sound and moves its play head through the clip. Play and PlayDelayed
 * enter through Begin, which picks the starting head and notes the frame; Advance then uses up any
 * delay, moves the head and either wraps or stops at the end. GainFor is separate from this and
 * only reads settings. The engine pointer is not owned: the voice registers itself on construction
 * and unregisters in Detach or in the destructor.
 */
#include "platform/audio/Voice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixer.h"
#include "platform/engine/Transform.h"

namespace Korvel::Platform::Audio {

namespace {
// Play heads are sums of frame times; this much slack keeps "exactly at the end" from depending on rounding.
constexpr double endSlack = 1e-9;

float Clamped(float value, float low, float high, float fallback) {
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}
}  // namespace

Voice::Voice(AudioEngine* e) : engine(e) {
    if (engine != nullptr)
        engine->Register(this);
}

Voice::~Voice() {
    if (engine != nullptr)
        engine->Unregister(this);
}

void Voice::Detach() {
    if (engine != nullptr)
        engine->Unregister(this);
    // Cleared so that the destructor does not unregister a second time.
    engine = nullptr;
}

void Voice::ClampSettings() {
    SetVolume(voiceVolume);
    SetPitch(voicePitch);
    SetSpatialBlend(blend);
    // An enum loaded from data can hold a number that matches no enumerator.
    if (rolloffMode != RolloffMode::Logarithmic && rolloffMode != RolloffMode::Linear &&
        rolloffMode != RolloffMode::Custom)
        rolloffMode = RolloffMode::Logarithmic;
    if (std::isnan(minDistance) || minDistance < 0)
        minDistance = 0;
    // Checked after minDistance, whose corrected value is the lower bound here.
    if (std::isnan(maxDistance) || maxDistance < minDistance)
        maxDistance = minDistance;
}

void Voice::SetClip(std::shared_ptr<const AudioClip> clip) {
    Stop();
    voiceClip = std::move(clip);
}

void Voice::SetVolume(float value) {
    voiceVolume = Clamped(value, 0.0f, 1.0f, voiceVolume);
}

void Voice::SetPitch(float value) {
    voicePitch = Clamped(value, -3.0f, 3.0f, voicePitch);
}

void Voice::SetSpatialBlend(float value) {
    blend = Clamped(value, 0.0f, 1.0f, blend);
}

Engine::Vector3 Voice::WorldPosition() const {
    return followed != nullptr ? followed->position() : position;
}

int64_t Voice::CurrentFrame() const {
    return engine != nullptr ? engine->CurrentFrame() : -1;
}

// Common start of Play and PlayDelayed. Without a clip the state is left as it was.
void Voice::Begin(VoiceState next) {
    if (!voiceClip)
        return;
    // Only a stopped voice keeps its head, which may have been placed by SetTime.
    if (state != VoiceState::Stopped)
        head = 0.0;  // a replay starts over
    // Backward play from 0 would be over at once, so it starts at the clip's end instead.
    if (voicePitch < 0 && head <= 0.0)
        head = voiceClip->length();
    state = next;
    startFrame = CurrentFrame();
}

void Voice::Play() {
    delayLeft = 0.0;
    Begin(VoiceState::Playing);
}

void Voice::PlayDelayed(double delaySeconds) {
    delayLeft = std::isnan(delaySeconds) ? 0.0 : std::max(0.0, delaySeconds);
    Begin(delayLeft > 0.0 ? VoiceState::Scheduled : VoiceState::Playing);
}

void Voice::Stop() {
    state = VoiceState::Stopped;
    head = 0.0;
    delayLeft = 0.0;
}

void Voice::Pause() {
    if (!isPlaying())
        return;
    // Remembers whether the voice was waiting or sounding, so UnPause can resume a delay with the
    // time it had left.
    stateBeforePause = state;
    state = VoiceState::Paused;
}

void Voice::UnPause() {
    if (state != VoiceState::Paused)
        return;
    state = stateBeforePause;
    startFrame = CurrentFrame();  // resumed voices, like started ones, move from the next frame
}

void Voice::SetTime(double seconds) {
    double length = voiceClip ? voiceClip->length() : 0.0;
    head = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, length);
}

int64_t Voice::timeSamples() const {
    if (!voiceClip)
        return 0;
    // The slack lets a product just under a whole frame count as that frame: 440.9999999999 reads
    // as 441, not 440.
    return std::min<int64_t>(static_cast<int64_t>(std::floor(head * voiceClip->frequency() + endSlack)),
                             voiceClip->samples());
}

void Voice::SetTimeSamples(int64_t frames) {
    if (voiceClip)
        SetTime(static_cast<double>(frames) / voiceClip->frequency());
}

float Voice::GainFor(const Engine::Vector3& listener) const {
    if (mute)
        return 0.0f;
    float gain = voiceVolume * (outputGroup ? outputGroup->EffectiveGain() : 1.0f);
    if (blend > 0.0f) {
        float distance = Engine::Vector3::Distance(WorldPosition(), listener);
        float attenuation = DistanceAttenuation(rolloffMode, distance, minDistance, maxDistance, customRolloff);
        // Mixes the flat and the attenuated gain: a blend of 0.5 with an attenuation of 0.25 gives
        // 0.5 + 0.125 = 0.625.
        gain *= (1.0f - blend) + blend * attenuation;
    }
    return gain;
}

void Voice::Advance(double seconds, int64_t frame) {
    // A negative frame number, the default for calls made by hand, skips the same-frame test.
    if (!isPlaying() || seconds <= 0.0 || (frame >= 0 && frame == startFrame))
        return;
    if (!voiceClip) {
        Stop();
        return;
    }
    if (state == VoiceState::Scheduled) {
        if (seconds < delayLeft - endSlack) {
            delayLeft -= seconds;
            return;
        }
        // Time beyond the delay is played in this same step. With a delay of 0.05 s and frames of
        // 0.02 s, the third frame ends the wait and plays 0.01 s.
        seconds = std::max(0.0, seconds - delayLeft);
        delayLeft = 0.0;
        state = VoiceState::Playing;
    }
    double length = voiceClip->length();
    head += seconds * voicePitch;
    bool pastEnd = voicePitch >= 0 ? head >= length - endSlack : head <= endSlack;
    if (!pastEnd)
        return;
    if (!loop || length <= 0.0) {
        // Stop puts the head back to 0, and PlayedClipSeconds relies on that to recognise a voice
        // that ran off its end.
        Stop();
        return;
    }
    // fmod copes with a step longer than the clip. For a clip of 2 s, a head of 2.3 becomes 0.3,
    // and a backward head of -0.3 becomes 1.7.
    head = std::fmod(head, length);
    if (head < 0)
        head += length;
    // Both ends are the same point of a loop, so a head within the slack of either becomes exactly
    // 0.
    if (head >= length - endSlack || head <= endSlack)
        head = 0.0;
}

}  // namespace Korvel::Platform::Audio
