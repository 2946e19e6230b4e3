#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Audio {
class AudioListener;
}

namespace Korvel::Hushling::Sound {

// Carries the audio listener near the local player: it follows its parent's position but never turns, keeping
// the world orientation Init gave it. The listener component is added on first use.
class SoundListenerController final : public Engine::Component {
public:
    // Euler angles (degrees) added to the owner's local angles by Init.
    Engine::Vector3 offset{0, 0, 0};

    void Init(Engine::GameObject* owner);
    void TurnOnListener();
    void TurnOffListener();
    bool IsInitialized() const { return isInitialzed; }

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void LateUpdate() override;

private:
    Platform::Audio::AudioListener* Listener();

    Engine::Ref<Engine::GameObject> owner;
    Engine::Ref<Platform::Audio::AudioListener> listener;
    Engine::Vector3 startAngle{0, 0, 0};
    bool isInitialzed = false;
};

}  // namespace Korvel::Hushling::Sound
