#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
class VisualEffect;
class TrailRenderer;
}  // namespace Korvel::Platform::Render

namespace Korvel::Hushling::Effects {

// The base of the components that play effects: plain plays and stops of particle systems, visual-effect graphs
// and trail renderers, and frame-stepped routines that play one and wait for its end. The routines are started by
// the derived player on a host of its choosing; every wait polls once per frame. A missing effect makes a play or
// stop do nothing. Main thread only.
class VfxController : public Engine::Component {
public:
    virtual void Init() {}
    virtual void Dispose() {}

protected:
    using Completed = std::function<void()>;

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
