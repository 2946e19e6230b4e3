#pragma once

#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace Korvel::Sound {

class EngineSoundPlayer;

// Watches the voices of an EngineSoundPlayer once a frame and tells when one has gone silent, or has been
// destroyed while it played (its source's object went away). Hosts the player's fades. Main thread only.
class EngineAudioSourceEventChecker final : public Engine::Component {
public:
    // A watched voice is no longer playing (it is no longer watched).
    Engine::Event<Platform::Audio::AudioSource*> SoundEnded;
    // A watched voice was destroyed; the id names the voice that is gone (it is no longer watched).
    Engine::Event<Engine::ObjectId> SoundLost;

    void Watch(Platform::Audio::AudioSource* voice);
    // By the voice's id, so a voice that is already going can be unwatched too.
    void Unwatch(Engine::ObjectId voice);
    size_t WatchedCount() const { return sources.size(); }

    // Internal to EngineSoundPlayer: who to tell when this checker goes.
    void SetOwner(EngineSoundPlayer* owner) { player = owner; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    std::vector<Engine::Ref<Platform::Audio::AudioSource>> sources;
    EngineSoundPlayer* player = nullptr;
};

}  // namespace Korvel::Sound
