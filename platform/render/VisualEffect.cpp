/*
 * Tracks an effect without storing particles: a clock and the start and end of the latest spawning
 * period are enough to work out the alive count on demand. Simulate moves the clock, Play and Stop
 * mark the period on it, and enabling resets it through Reinit.
 */
#include "platform/render/VisualEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::VisualEffect, "Korvel.Platform.Render.VisualEffect")

namespace Korvel::Platform::Render {

VisualEffect::~VisualEffect() {
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).effects.Remove(this);
}

void VisualEffect::Fields(Engine::FieldVisitor& v) {
    v("spawnRate", spawnRate);
    v("lifetime", lifetime);
    v("spawnDuration", spawnDuration);
    v("playOnAwake", playOnAwake);
    v("pause", pause);
    v("playRate", playRate);
    // The visitor gets copies in plain maps, since the members use a different comparator type;
    // copying back afterwards keeps whatever it changed.
    std::map<std::string, float> f(floats.begin(), floats.end());
    v("floats", f);
    floats = {f.begin(), f.end()};
    std::map<std::string, Engine::Vector3> vs(vectors.begin(), vectors.end());
    v("vectors", vs);
    vectors = {vs.begin(), vs.end()};
}

void VisualEffect::OnEnable() {
    RenderSystem::Of(*GetRuntime()).effects.Add(this);
    Reinit();
}

void VisualEffect::OnDisable() {
    RenderSystem::Of(*GetRuntime()).effects.Remove(this);
}

void VisualEffect::Reinit() {
    age = 0.0f;
    spawning = false;
    everSpawned = false;
    if (playOnAwake)
        Play();
}

void VisualEffect::Play() {
    // A repeated Play leaves spawnStart alone, so it does not extend a limited spawnDuration.
    if (spawning)
        return;
    spawning = true;
    everSpawned = true;
    spawnStart = age;
}

void VisualEffect::Stop() {
    if (!spawning)
        return;
    spawning = false;
    spawnEnd = age;
}

int VisualEffect::aliveParticleCount() const {
    if (!everSpawned || spawnRate <= 0.0f)
        return 0;
    float end = spawning ? age : spawnEnd;
    // Particles alive now were born within the last lifetime seconds and inside the spawning
    // period. At rate 10 and lifetime 1, stopping at 2.5 leaves a window from 2 to 2.5 at age 3,
    // which is 5 particles. The small subtraction keeps rounding noise just above a whole number
    // from adding one.
    float from = std::max(spawnStart, age - lifetime);
    float window = end - from;
    return window > 0.0f ? static_cast<int>(std::ceil(window * spawnRate - 1e-4f)) : 0;
}

void VisualEffect::SetFloat(std::string_view name, float value) {
    if (std::isfinite(value))
        floats[std::string(name)] = value;
}

float VisualEffect::GetFloat(std::string_view name) const {
    auto it = floats.find(name);
    return it != floats.end() ? it->second : 0.0f;
}

Engine::Vector3 VisualEffect::GetVector3(std::string_view name) const {
    auto it = vectors.find(name);
    return it != vectors.end() ? it->second : Engine::Vector3::zero;
}

void VisualEffect::Simulate(float deltaTime) {
    // Written as a negated comparison so that NaN is turned away too.
    if (pause || !(deltaTime > 0.0f) || !std::isfinite(deltaTime))
        return;
    age += deltaTime * playRate;
    if (spawning && spawnDuration > 0.0f && age - spawnStart >= spawnDuration) {
        spawning = false;
        // The end is the exact limit, not the current age: a 0.5 s spawn noticed at 0.55 still
        // ends at 0.5, so long steps add no particles.
        spawnEnd = spawnStart + spawnDuration;
    }
}

}  // namespace Korvel::Platform::Render
