#include "game/stage/environment/LightVolumnController.h"

#include <cmath>

#include "game/stage/environment/ILightVfxHandler.h"
#include "game/stage/environment/LightVfx.h"
#include "game/match/gameplay/GameplayController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Volume.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(LightVolumnController, "Korvel.Hushling.Stage.LightVolumnController")

void LightVolumnController::Fields(Engine::FieldVisitor& visitor) {
    visitor("dayVolume", dayVolume);
    visitor("nightVolume", nightVolume);
    visitor("fadeSpeed", fadeSpeed);
}

void LightVolumnController::Init(Gameplay::GameplayController* controller) {
    gameplayController.Reset(controller);
    isDayTimeActive = true;
    lightVfxs.clear();
    if (Engine::Runtime* runtime = GetRuntime())
        for (LightVfx* vfx : runtime->FindObjectsOfType<LightVfx>())
            lightVfxs.emplace_back(vfx);
}

bool LightVolumnController::IsFading() const {
    return fadeRoutine && GetRuntime() != nullptr && GetRuntime()->Routines().IsRunning(fadeRoutine);
}

void LightVolumnController::SetLightVolumnAndVfx(bool isDay) {
    if (isDay == isDayTimeActive)
        return;
    isDayTimeActive = isDay;
    // Two phase changes closer than one fade would otherwise both step the weights and end them on 0 and 0.
    if (fadeRoutine)
        StopCoroutine(fadeRoutine);
    fadeRoutine = StartCoroutine(Fade(isDay));
    SetActiveLightVfx(isDay);
    SetActivePlayerLightVfx(isDay);
}

void LightVolumnController::SetActiveLightVfx(bool isDay) {
    for (auto& vfx : lightVfxs)
        if (LightVfx* light = vfx.Get())
            light->SetActiveVfx(isDay);
}

void LightVolumnController::SetActivePlayerLightVfx(bool isDay) {
    Engine::Runtime* runtime = GetRuntime();
    if (runtime == nullptr)
        return;
    for (ILightVfxHandler* player : runtime->FindObjectsOfType<ILightVfxHandler>())
        player->SetActiveLightVfx(isDay);
}

// The weights step without a clamp of their own and settle on whole numbers at the end, halves to the even one.
Engine::Routine LightVolumnController::Fade(bool isActive) {
    // A speed that is not positive would never end the fade: the weights are set at once.
    float counter = fadeSpeed > 0 ? 1.0f : 0.0f;
    const float coef = isActive ? 1.0f : -1.0f;
    float day = dayVolume ? dayVolume->weight() : 0;
    float night = nightVolume ? nightVolume->weight() : 0;
    while (counter > 0) {
        day += fadeSpeed * coef;
        night -= fadeSpeed * coef;
        if (auto* volume = dayVolume.Get())
            volume->SetWeight(day);
        if (auto* volume = nightVolume.Get())
            volume->SetWeight(night);
        counter -= fadeSpeed;
        co_await Engine::NextFrame{};
    }
    if (!(fadeSpeed > 0)) {
        day = isActive ? 1.0f : 0.0f;
        night = 1.0f - day;
    }
    if (auto* volume = dayVolume.Get())
        volume->SetWeight(std::nearbyint(day));
    if (auto* volume = nightVolume.Get())
        volume->SetWeight(std::nearbyint(night));
}

}  // namespace Korvel::Hushling::Stage
