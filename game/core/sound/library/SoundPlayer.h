#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/Event.h"

namespace Korvel::Sound {

class SoundManager;
class SoundReference;
class SoundSource;

// What does the playing for a SoundManager. Made over its manager (whose VolumeChanged it follows) and then
// handed to the manager's Init, which owns it. Play and PlayAt throw when they cannot play the sound, before
// anything is set up, so the manager counts no silent play. Main thread only.
class SoundPlayer {
public:
    explicit SoundPlayer(SoundManager& manager);
    virtual ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // A play has ended (stopped, finished, or its voice was lost).
    Engine::Event<int32_t> SoundEnded;

    // Throws when Play (no source) or PlayAt (a source) would refuse the sound, changing nothing: the manager asks
    // before it makes room for a play.
    virtual void CheckPlayable(const std::shared_ptr<const SoundReference>& sound, SoundSource* source) const = 0;
    virtual void Play(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier,
                      int32_t playID) = 0;
    virtual void PlayAt(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier,
                        int32_t playID, SoundSource* source) = 0;
    virtual void Stop(int32_t playID, bool isFadeOut, float fadingTime) = 0;
    virtual void FadeVolume(int32_t playID, float volumeMultiplier, float time, std::function<void()> callback) = 0;
    virtual void OnVolumeChanged() = 0;

protected:
    void RaiseSoundEnded(int32_t playID) { SoundEnded.Invoke(playID); }
    SoundManager& soundManager;
};

}  // namespace Korvel::Sound
