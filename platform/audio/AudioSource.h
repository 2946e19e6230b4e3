#pragma once

#include "platform/audio/Voice.h"
#include "platform/engine/Component.h"

namespace Korvel::Platform::Audio {

// A voice on a scene object: it sounds from the object's world position, plays its clip when enabled with
// playOnAwake, stops when disabled, and stops and leaves the mixer when destroyed. The play API is Voice's.
class AudioSource final : public Engine::Component, public Voice {
public:
    AudioSource();

    bool playOnAwake = true;

    // Editor fields: volume, pitch, loop, mute, playOnAwake, spatialBlend, rolloffMode (0 log, 1 linear,
    // 2 custom), minDistance, maxDistance. The clip and the mixer group are set from code.
    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Korvel::Platform::Audio
