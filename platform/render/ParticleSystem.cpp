/*
 * Runs an emitter from a few ages: Simulate moves age forward, and particleCount and IsAlive
 * derive the rest from the span between emitStart and emitEnd. RenderSystem::Step calls Simulate
 * for the systems in its list, which OnEnable and OnDisable maintain. A play that runs out, or is
 * stopped with clearing, ends in Finish, whose stop action may disable or destroy the object.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::ParticleSystem, "Korvel.Platform.Render.ParticleSystem")

namespace Korvel::Platform::Render {

void to_json(nlohmann::json& j, const MinMaxValue& v) {
    if (v.IsRange())
        j = nlohmann::json::array({v.min, v.max});
    else
        j = v.min;
}

void from_json(const nlohmann::json& j, MinMaxValue& v) {
    if (j.is_array()) {
        v.min = j.at(0).get<float>();
        v.max = j.at(1).get<float>();
        // A reversed pair is put in order: [3, 1] gives min 1 and max 3.
        if (v.max < v.min)
            std::swap(v.min, v.max);
    } else {
        v.min = v.max = j.get<float>();
    }
}

ParticleSystem::~ParticleSystem() {
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).particles.Remove(this);
}

void ParticleSystem::Fields(Engine::FieldVisitor& v) {
    v("duration", duration);
    v("loop", loop);
    v("startDelay", startDelay);
    v("startLifetime", startLifetime);
    v("startSize", startSize);
    v("startSpeed", startSpeed);
    v("rateOverTime", rateOverTime);
    v("maxParticles", maxParticles);
    v("playOnAwake", playOnAwake);
    v("simulationSpeed", simulationSpeed);
    v("useUnscaledTime", useUnscaledTime);
    int action = static_cast<int>(stopAction);
    v("stopAction", action);
    stopAction = action >= 0 && action <= 3 ? static_cast<ParticleSystemStopAction>(action)
                                            : ParticleSystemStopAction::None;
}

void ParticleSystem::OnEnable() {
    RenderSystem::Of(*GetRuntime()).particles.Add(this);
    // This runs on each enable, not just the first. OnDisable leaves the play state alone, so a
    // system disabled while emitting goes on from the same age, and a paused one is resumed.
    if (playOnAwake)
        PlaySelf();
}

void ParticleSystem::OnDisable() {
    RenderSystem::Of(*GetRuntime()).particles.Remove(this);
}

void ParticleSystem::PlaySelf() {
    if (playing && paused) {
        paused = false;
        return;
    }
    // A system that has stopped emitting but is still playing falls through and starts over from
    // age 0.
    if (playing && emitting)
        return;
    playing = true;
    paused = false;
    emitting = true;
    age = 0.0f;
    loopTime = 0.0f;
    emitStart = std::max(0.0f, startDelay);
    emitEnd = 0.0f;
    clearedAt = -1.0f;
    drawnStartSize = startSize.IsRange() && GetRuntime() != nullptr
                         ? GetRuntime()->Random().Range(startSize.min, startSize.max)
                         : startSize.min;
}

void ParticleSystem::StopSelf(ParticleSystemStopBehavior behavior) {
    if (!playing)
        return;
    if (emitting) {
        emitting = false;
        // Stopping within the start delay gives an empty window: with delay 2 and age 0.5, emitEnd
        // is 2, the same as emitStart, so no particles are counted.
        emitEnd = std::max(age, emitStart);
    }
    // Simulate skips paused systems, so one left paused would not age out its last particles and
    // reach Finish.
    paused = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear)
        Finish();
}

void ParticleSystem::Finish() {
    // The flags go first, so that code run by the stop action sees a stopped system and can play
    // it again.
    playing = false;
    emitting = false;
    paused = false;
    switch (stopAction) {
        case ParticleSystemStopAction::None:
            break;
        case ParticleSystemStopAction::Disable:
            gameObject()->SetActive(false);
            break;
        case ParticleSystemStopAction::Destroy:
            Engine::Object::Destroy(gameObject());
            break;
        case ParticleSystemStopAction::Callback: {
            Engine::GameObject* go = gameObject();
            static const std::string none;
            // A callback may change the component list or destroy this system, so the list is read
            // afresh by index on each pass and the loop ends once this system is destroyed.
            for (size_t i = 0; i < go->AllComponents().size() && !IsDestroyed(); ++i) {
                Engine::Component* c = go->AllComponents()[i].get();
                if (c != nullptr && !c->IsDestroyed())
                    c->ReceiveNamedCall("OnParticleSystemStopped", none);
            }
            break;
        }
    }
}

void ParticleSystem::Simulate(float deltaTime) {
    // The negated comparison also turns away NaN.
    if (!playing || paused || !(deltaTime > 0.0f) || !std::isfinite(deltaTime))
        return;
    float dt = deltaTime * simulationSpeed;
    age += dt;
    if (emitting && age > emitStart) {
        loopTime = std::min(age - emitStart, loop ? age - emitStart : duration);
        if (!loop && age - emitStart >= duration) {
            emitting = false;
            // The planned end is used, not age, so a long step does not stretch the emission:
            // delay 1, duration 5 and age 6.3 give 6.
            emitEnd = emitStart + duration;
        } else if (loop && duration > 0.0f) {
            // With delay 1 and duration 5, age 13.5 gives 12.5 mod 5 = 2.5. A zero duration does
            // not get here, as fmod would return NaN.
            loopTime = std::fmod(age - emitStart, duration);
        }
    }
    if (!emitting && !IsAlive(false))
        Finish();
}

// Particles alive now were emitted within the last Lifetime() seconds, after emitStart and after
// the last Clear. With no delay, rate 10, lifetime 5 and emission ended at 5, age 8 gives the
// window 3 to 5 and so 20 particles.
int ParticleSystem::particleCount() const {
    if (!playing || rateOverTime <= 0.0f)
        return 0;
    float end = emitting ? age : emitEnd;
    float from = std::max(emitStart, std::max(age - Lifetime(), clearedAt));
    float window = end - from;
    if (window <= 0.0f)
        return 0;
    // The small subtraction keeps a rounding error such as 20.00001 from becoming 21.
    return std::min(maxParticles, static_cast<int>(std::ceil(window * rateOverTime - 1e-4f)));
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    // A Clear at or after the end of emission leaves nothing alive; an earlier one does not count
    // against particles emitted since.
    bool alive = playing && (emitting || (age < emitEnd + Lifetime() && clearedAt < emitEnd));
    if (alive || !withChildren)
        return alive;
    for (ParticleSystem* child : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (child != this && child->IsAlive(false))
            return true;
    return false;
}

void ParticleSystem::Play(bool withChildren) {
    if (!withChildren) {
        PlaySelf();
        return;
    }
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>())
        p->PlaySelf();
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    if (!withChildren) {
        StopSelf(behavior);
        return;
    }
    // StopSelf can reach Finish, whose action may destroy systems further along this list.
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (!p->IsDestroyed())
            p->StopSelf(behavior);
}

void ParticleSystem::Pause(bool withChildren) {
    auto pause = [](ParticleSystem* p) {
        if (p->playing)
            p->paused = true;
    };
    if (!withChildren) {
        pause(this);
        return;
    }
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>())
        pause(p);
}

void ParticleSystem::Clear(bool withChildren) {
    auto clear = [](ParticleSystem* p) {
        if (!p->playing)
            return;
        // Moving clearedAt up to age drops the older particles from the count without touching
        // emission.
        p->clearedAt = p->age;
        if (!p->emitting)
            p->Finish();
    };
    if (!withChildren) {
        clear(this);
        return;
    }
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (!p->IsDestroyed())
            clear(p);
}

}  // namespace Korvel::Platform::Render
