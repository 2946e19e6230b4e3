#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/effects/VfxLoader.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
class VisualEffect;
class TrailRenderer;
}  // namespace Korvel::Platform::Render

namespace Korvel::Hushling::Effects {

// The base of the components that play effects: pooled effects loaded by address through the component's own
// loader, plain plays and stops of particle systems, visual-effect graphs and trail renderers, and frame-stepped
// routines that play one and wait for its end. The routines are started by the derived player on a host of its
// choosing; every wait polls once per frame. A missing effect makes a play or stop do nothing. Main thread only.
class VfxController : public Engine::Component {
public:
    using EffectLoaded = std::function<void(VfxPoolObject<>*)>;

    // A new loader (the previous one, if any, releases what it held).
    virtual void Init();
    // Releases every template the loader holds.
    virtual void Dispose();

    VfxLoader* Loader() const { return vfxLoader.get(); }

    // Loads the address's template, waits until the load has ended and, when it gave one, rents a copy and hands
    // it to `callback`, which places and plays it. A failed or empty load calls nothing. A routine stopped before
    // the load ends rents nothing, so no copy is left out of its pool.
    Engine::Routine PlayVfxWithCallback(std::string path, EffectLoaded callback);

protected:
    using Completed = std::function<void()>;

    void OnDestroy() override { Dispose(); }

    std::unique_ptr<VfxLoader> vfxLoader;

    // Activates the system's object when it is inactive, then plays it.
    static void PlayParticle(Platform::Render::ParticleSystem* particle);
    // Plays it; waits until it is alive, then until it is no longer alive; then calls `callback`.
    static Engine::Routine PlayParticle(Engine::Ref<Platform::Render::ParticleSystem> particle, Completed callback);
    static void StopParticle(Platform::Render::ParticleSystem* particle);

    static void PlayVisualEffect(Platform::Render::VisualEffect* effect);
    // Plays it; waits until it has live particles, then until it has none; then calls `callback`.
    static Engine::Routine PlayVisualEffect(Engine::Ref<Platform::Render::VisualEffect> effect, Completed callback);
    static void StopVisualEffect(Platform::Render::VisualEffect* effect);

    // Waits `delayBeforeStart` seconds, emits for `time` seconds, then stops emitting (scaled clock).
    static Engine::Routine PlayTrialRenderer(Engine::Ref<Platform::Render::TrailRenderer> trail, float delayBeforeStart,
                                             float time);
    static void StopTrialRenderer(Platform::Render::TrailRenderer* trail);
};

}  // namespace Korvel::Hushling::Effects
