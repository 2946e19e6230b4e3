#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

#include "game/core/sound/library/SoundPlayer.h"
#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Engine {
class GameObject;
}
namespace Korvel::Platform::Audio {
class AudioSource;
}

namespace Korvel::Sound {

class EngineAudioSourceEventChecker;
class EngineSoundSource;
class EngineSoundReference;
class IContainSoundGroupID;

// Plays on the engine's voices. 2D plays use voices on its own object "EngineSoundPlayer" (kept across scene
// loads, carrying the event checker); 3D plays use the voices of their EngineSoundSource. Idle voices wait in
// first-in-first-out queues, so once warm a play makes no new voice. A play ends when its voice falls silent
// (seen by the checker the next frame), when it is stopped, or when its voice is destroyed while it plays; the end
// steps give the voice back and raise SoundEnded. Fades are frame-stepped routines on the checker. Main thread
// only; made while a runtime is current.
class EngineSoundPlayer final : public SoundPlayer {
public:
    explicit EngineSoundPlayer(SoundManager& manager);
    ~EngineSoundPlayer() override;

    // Throws (playing nothing) unless the sound is an EngineSoundReference with a clip and, for PlayAt, the
    // source is a live EngineSoundSource.
    void CheckPlayable(const std::shared_ptr<const SoundReference>& sound, SoundSource* source) const override;
    void Play(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier,
              int32_t playID) override;
    void PlayAt(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier, int32_t playID,
                SoundSource* source) override;
    // A play without a voice (never started, ended) is ignored. With isFadeOut the play fades to 0 over
    // fadingTime and stops then; it stays counted until it has stopped.
    void Stop(int32_t playID, bool isFadeOut, float fadingTime) override;
    // Restarts the play's fade; a time of 0 (or less) sets the multiplier and calls back at once.
    void FadeVolume(int32_t playID, float volumeMultiplier, float time, std::function<void()> callback) override;
    void OnVolumeChanged() override;

    // Inspection.
    Platform::Audio::AudioSource* VoiceOf(int32_t playID) const;
    // The play's current volume multiplier (1 when none is stored).
    float VolumeMultiplierOf(int32_t playID) const;
    bool IsFading(int32_t playID) const { return fadingRoutines.contains(playID); }
    size_t PlayingCount() const { return playingSoundByAudioSource.size(); }
    size_t IdleVoiceCount() const { return engineSourcePool.size(); }
    Engine::GameObject* EventCheckerObject() const;

    // Internal to the checker.
    void OnCheckerDestroyed();

private:
    struct PlayingInfo {
        int32_t PlayID = 0;
        const IContainSoundGroupID* GroupID = nullptr;
        Engine::Ref<Platform::Audio::AudioSource> voice;
    };
    static uint64_t KeyOf(Engine::ObjectId id) { return (static_cast<uint64_t>(id.slot) << 32) | id.generation; }

    const EngineSoundReference& Playable(const std::shared_ptr<const SoundReference>& sound) const;
    static EngineSoundSource& PlayableAt(SoundSource* source);
    Platform::Audio::AudioSource* TakeVoice();
    void StartPlay(Platform::Audio::AudioSource* voice, const EngineSoundReference& sound, bool isLoop,
                   float volumeMultiplier, int32_t playID, EngineSoundSource* source);
    void SetVolumeMultiplier(int32_t playID, float multiplier);
    void StopNow(int32_t playID);
    // The end steps: drop the fade and the multiplier, give the voice back, raise SoundEnded.
    void OnSoundEnded(int32_t playID);
    void OnVoiceEnded(Platform::Audio::AudioSource* voice);
    void OnVoiceLost(Engine::ObjectId voice);
    Engine::Routine FadeRoutine(int32_t playID, float target, float time, std::function<void()> callback);
    EngineAudioSourceEventChecker* Checker() const;

    Engine::Ref<Engine::GameObject> eventCheckerObject;
    Engine::Ref<EngineAudioSourceEventChecker> eventChecker;
    bool checkerAlive = false;
    std::deque<Engine::Ref<Platform::Audio::AudioSource>> engineSourcePool;
    std::unordered_map<uint64_t, PlayingInfo> playingSoundByAudioSource;  // by the voice's object id
    std::unordered_map<int32_t, uint64_t> voiceByPlayID;
    std::unordered_map<int32_t, Engine::Ref<EngineSoundSource>> playingSourceByPlayID;
    std::unordered_map<int32_t, float> soundVolumeMultiplierByPlayID;
    std::unordered_map<int32_t, Engine::RoutineHandle> fadingRoutines;
};

}  // namespace Korvel::Sound
