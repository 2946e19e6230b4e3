/*
 * Switches a set of particle systems and mesh objects on or off together. SetActiveVfx compares
 * the requested phase with the light's own set and calls PlayVfx or StopVfx. OnEnable makes a
 * similar check against the match state, and relies on Awake having fetched the controller before
 * it.
 */
#include "game/stage/environment/LightVfx.h"

#include "game/core/utilities/SharedContext.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/render/ParticleSystem.h"

namespace Korvel::Hushling::Stage {

using State::GameplayState;

HUSHLING_REGISTER_COMPONENT(LightVfx, "Korvel.Hushling.Stage.LightVfx")

void LightVfx::Fields(Engine::FieldVisitor& visitor) {
    visitor("isInHidingObject", isInHidingObject);
    visitor("isDayLight", isDayLight);
    visitor("particles", particles);
    visitor("meshs", meshs);
}

void LightVfx::Awake() {
    // Other lights never get a controller, so OnEnable changes nothing for them; a day light is
    // switched on here instead.
    if (isInHidingObject)
        gameplayController.Reset(::Korvel::Utilities::SharedContext::Get<Gameplay::GameplayController>());
    else if (isDayLight)
        PlayVfx();
}

void LightVfx::OnEnable() {
    CheckDayNightForPlayVfx();
}

void LightVfx::SetActiveVfx(bool isDay) {
    // For a night light, isDayLight is false: isDay false plays it and isDay true stops it.
    if (isDay == isDayLight)
        PlayVfx();
    else
        StopVfx();
}

void LightVfx::PlayVfx() {
    for (auto& particle : particles)
        if (auto* system = particle.Get())
            system->Play();
    for (auto& mesh : meshs)
        if (auto* object = mesh.Get())
            object->SetActive(true);
}

void LightVfx::StopVfx() {
    for (auto& particle : particles)
        if (auto* system = particle.Get())
            system->Stop();
    for (auto& mesh : meshs)
        if (auto* object = mesh.Get())
            object->SetActive(false);
}

void LightVfx::CheckDayNightForPlayVfx() {
    // This check only switches on; a light that does not fit the phase is left as it is, not
    // stopped.
    if (gameplayController && IsLightUpState())
        PlayVfx();
}

bool LightVfx::IsLightUpState() const {
    const auto* gameplay = gameplayController.Get();
    if (gameplay == nullptr)
        return false;
    // A match without a current state is treated as Loading, which ends in the default branch and
    // gives false.
    switch (gameplay->CurrentStateType().value_or(GameplayState::Loading)) {
        case GameplayState::PreDay1:
        case GameplayState::PlayDay1:
        case GameplayState::PlayDay2:
            return isDayLight;
        case GameplayState::PreNight1:
        case GameplayState::PlayNight1:
            return !isDayLight;
        default:
            return false;
    }
}

}  // namespace Korvel::Hushling::Stage
