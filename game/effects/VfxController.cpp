/*
 * Provides the shared playing code for effect components: loading and renting pooled copies, and
 * starting, awaiting and stopping particle systems, visual effects and trails. Init has to create
 * the loader before an address can be played. The routines check their target again after each
 * wait, because it may be destroyed between frames.
 */
#include "game/effects/VfxController.h"

#include "platform/engine/GameObject.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/VisualEffect.h"

namespace Korvel::Hushling::Effects {

using Platform::Render::ParticleSystem;
using Platform::Render::TrailRenderer;
using Platform::Render::VisualEffect;

namespace {
// Checks only the object's own active flag; an inactive ancestor is left as it is.
void ActivateObjectOf(Engine::Component& component) {
    if (!component.gameObject()->activeSelf())
        component.gameObject()->SetActive(true);
}
}  // namespace

void VfxController::Init() {
    if (vfxLoader)
        vfxLoader->ReleaseAssets();
    vfxLoader = std::make_unique<VfxLoader>();
}

void VfxController::Dispose() {
    // The loader itself stays in place after its assets are released; only Init replaces it.
    if (vfxLoader)
        vfxLoader->ReleaseAssets();
}

Engine::Routine VfxController::PlayVfxWithCallback(std::string path, EffectLoaded callback) {
    if (!vfxLoader)
        co_return;
    auto loading = vfxLoader->LoadPrefab(std::move(path));
    Engine::WaitUntil loaded{[loading] { return loading.IsCompleted(); }};
    co_await loaded;
    // Renting waits until the load is over, so a routine stopped earlier has no copy to give back.
    VfxLoader::Effect effect = VfxLoader::Rent(loading.Result());
    if (effect && callback)
        callback(effect.Get());
}

void VfxController::PlayParticle(ParticleSystem* particle) {
    // A pointer can be non-null while its object is already destroyed, so both are tested.
    if (particle == nullptr || particle->IsDestroyed())
        return;
    ActivateObjectOf(*particle);
    particle->Play();
}

// An effect destroyed on the way ends the routine without the callback: there is nothing left to finish.
Engine::Routine VfxController::PlayParticle(Engine::Ref<ParticleSystem> particle, Completed callback) {
    PlayParticle(particle.Get());
    // The waits are named first: see the co_await note in Task.h.
    Engine::WaitUntil alive{[particle] { return !particle || particle->IsAlive(); }};
    co_await alive;
    Engine::WaitUntil over{[particle] { return !particle || !particle->IsAlive(); }};
    co_await over;
    if (particle && callback)
        callback();
}

void VfxController::StopParticle(ParticleSystem* particle) {
    if (particle != nullptr && !particle->IsDestroyed())
        particle->Stop();
}

void VfxController::PlayVisualEffect(VisualEffect* effect) {
    if (effect == nullptr || effect->IsDestroyed())
        return;
    ActivateObjectOf(*effect);
    effect->Play();
}

Engine::Routine VfxController::PlayVisualEffect(Engine::Ref<VisualEffect> effect, Completed callback) {
    PlayVisualEffect(effect.Get());
    // With live counts of 0, 0, 12, 5, 0 on successive polls, this wait ends at 12 and the next
    // one at the last 0.
    Engine::WaitUntil alive{[effect] { return !effect || effect->aliveParticleCount() > 0; }};
    co_await alive;
    Engine::WaitUntil over{[effect] { return !effect || effect->aliveParticleCount() <= 0; }};
    co_await over;
    if (effect && callback)
        callback();
}

void VfxController::StopVisualEffect(VisualEffect* effect) {
    if (effect != nullptr && !effect->IsDestroyed())
        effect->Stop();
}

Engine::Routine VfxController::PlayTrialRenderer(Engine::Ref<TrailRenderer> trail, float delayBeforeStart, float time) {
    co_await Engine::WaitForSeconds{delayBeforeStart};
    // The trail is tested after each delay, since it may be destroyed during either one.
    if (!trail)
        co_return;
    trail->emitting = true;
    co_await Engine::WaitForSeconds{time};
    if (trail)
        trail->emitting = false;
}

// Only clears the flag: a PlayTrialRenderer routine still in its start delay will switch emission
// on later unless it is stopped as well.
void VfxController::StopTrialRenderer(TrailRenderer* trail) {
    if (trail != nullptr && !trail->IsDestroyed())
        trail->emitting = false;
}

}  // namespace Korvel::Hushling::Effects
