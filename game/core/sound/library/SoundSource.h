#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/audio/Rolloff.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Korvel::Sound {

class SoundManager;
class SoundReference;

// A place in the scene that sounds play at (3D unless is2D), remembering the plays it started until they end.
// Main thread only.
class SoundSource : public Engine::Component {
public:
    bool is2D = false;
    float minDistance = 1.0f;
    float maxDistance = 5.0f;
    Platform::Audio::RolloffMode rolloffMode = Platform::Audio::RolloffMode::Logarithmic;
    bool stopAllOnDestroy = false;
    bool isStopFading = false;
    float stopFadingTime = 0.0f;
    bool playOnAwake = true;

    float MinDistance() const { return minDistance; }
    float MaxDistance() const { return maxDistance; }
    Platform::Audio::RolloffMode RolloffMode() const { return rolloffMode; }
    bool PlayOnAwake() const { return playOnAwake; }
    void SetMinDistance(float value) { minDistance = value; }
    void SetMaxDistance(float value) { maxDistance = value; }
    void SetRolloffMode(Platform::Audio::RolloffMode value) { rolloffMode = value; }
    void SetPlayOnAwake(bool value) { playOnAwake = value; }

    virtual Engine::Vector3 GetPosition() const;

    // The manager's play (2D with is2D, else at this source); a real play id is remembered until it ends.
    int32_t Play(const std::shared_ptr<const SoundReference>& sound, bool isLoop);
    // The same for a sound found by the manager's loader; errors are logged and give SoundManager::kFailedPlayID.
    int32_t Play(const std::string& soundPath, bool isLoop);
    // Stops with this source's fade settings.
    void Stop(int32_t playID);
    void StopAll();
    const std::set<int32_t>& PlayingSounds() const { return playingSounds; }

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void OnDestroy() override;
    SoundManager* Manager();

private:
    void OnSoundEnded(int32_t playID);

    SoundManager* soundManager = nullptr;
    std::set<int32_t> playingSounds;
};

}  // namespace Korvel::Sound
