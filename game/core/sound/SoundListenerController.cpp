/*
 * Keeps the listener's object at a fixed world rotation and switches its AudioListener on and off.
 * Init records the rotation and LateUpdate writes it back, doing nothing until Init has run.
 */
#include "game/core/sound/SoundListenerController.h"

#include "platform/audio/AudioListener.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Sound::SoundListenerController,
                            "Korvel.Hushling.Sound.SoundListenerController")

namespace Korvel::Hushling::Sound {

void SoundListenerController::Fields(Engine::FieldVisitor& v) {
    v("offset", offset);
}

void SoundListenerController::Init(Engine::GameObject* ownerObject) {
    owner = Engine::Ref<Engine::GameObject>(ownerObject);
    Engine::Vector3 ownerAngles =
        ownerObject != nullptr ? ownerObject->transform().localEulerAngles() : Engine::Vector3(0, 0, 0);
    // The sum is applied in local space and read back in world space, so startAngle also holds the
    // parent's rotation at this moment. An owner at y 90 with an offset of y 10 gives a local y of
    // 100.
    transform().SetLocalEulerAngles(ownerAngles + offset);
    startAngle = transform().eulerAngles();
    isInitialzed = true;
}

void SoundListenerController::LateUpdate() {
    if (isInitialzed)
        transform().SetEulerAngles(startAngle);
}

Platform::Audio::AudioListener* SoundListenerController::Listener() {
    if (!listener) {
        // A listener already on the object is reused, so a second one is not added beside it.
        auto* existing = GetComponent<Platform::Audio::AudioListener>();
        listener = Engine::Ref<Platform::Audio::AudioListener>(
            existing != nullptr ? existing : gameObject()->AddComponent<Platform::Audio::AudioListener>());
    }
    return listener.Get();
}

void SoundListenerController::TurnOnListener() {
    if (auto* l = Listener())
        l->SetEnabled(true);
}

void SoundListenerController::TurnOffListener() {
    if (auto* l = Listener())
        l->SetEnabled(false);
}

}  // namespace Korvel::Hushling::Sound
