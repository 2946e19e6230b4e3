#pragma once

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"

namespace Korvel::Platform::Render {

// A value given as a constant or as a range to draw from.
struct MinMaxValue {
    float min = 0.0f;
    float max = 0.0f;

    MinMaxValue() = default;
    MinMaxValue(float constant) : min(constant), max(constant) {}
    MinMaxValue(float min, float max) : min(min), max(max) {}
    bool IsRange() const { return min != max; }
};
// A number, or [min, max].
void to_json(nlohmann::json& j, const MinMaxValue& v);
void from_json(const nlohmann::json& j, MinMaxValue& v);

// What a system does once it has stopped and its last particle has died.
enum class ParticleSystemStopAction { None = 0, Disable = 1, Destroy = 2, Callback = 3 };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

// A particle emitter kept as state on the scaled clock (or unscaled, by useUnscaledTime): no particles are
// simulated one by one; how many are alive follows from the emission rate, the emission window and the lifetime.
// A system emits for `duration` (forever when looping) from Play until Stop; it stays alive until the last
// particle emitted has lived the longest start lifetime, then stops, and its stop action runs. The Callback action
// calls "OnParticleSystemStopped" on each component of its object (Component::ReceiveNamedCall). Main thread only.
class ParticleSystem final : public Engine::Component {
public:
    ~ParticleSystem() override;

    // Editor fields: duration, loop, startDelay, startLifetime, startSize, startSpeed (numbers or [min, max]),
    // rateOverTime, maxParticles, playOnAwake, simulationSpeed, useUnscaledTime, stopAction (0..3).
    void Fields(Engine::FieldVisitor& visitor) override;

    float duration = 5.0f;
    bool loop = true;
    float startDelay = 0.0f;
    MinMaxValue startLifetime{5.0f};
    MinMaxValue startSize{1.0f};
    MinMaxValue startSpeed{5.0f};
    float rateOverTime = 10.0f;
    int maxParticles = 1000;
    bool playOnAwake = true;
    float simulationSpeed = 1.0f;
    bool useUnscaledTime = false;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;

    // Each also reaches the systems on active child objects unless asked not to.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    // Removes the particles alive now; a system that no longer emits is then stopped.
    void Clear(bool withChildren = true);
    // Whether this system (and, with children, any below it) still emits or has particles alive.
    bool IsAlive(bool withChildren = true) const;

    bool isPlaying() const { return playing && !paused; }
    bool isPaused() const { return playing && paused; }
    bool isStopped() const { return !playing; }
    bool isEmitting() const { return playing && emitting; }
    // Seconds into the current loop of emission.
    float time() const { return loopTime; }
    // Seconds since Play, paused time excluded.
    float totalTime() const { return age; }
    int particleCount() const;
    // The start size drawn for the particles of the current play.
    float currentStartSize() const { return drawnStartSize; }

    // Advances by deltaTime seconds of its clock (the frame step calls this).
    void Simulate(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void PlaySelf();
    void StopSelf(ParticleSystemStopBehavior behavior);
    void Finish();
    float Lifetime() const { return startLifetime.max > startLifetime.min ? startLifetime.max : startLifetime.min; }

    bool playing = false;
    bool paused = false;
    bool emitting = false;
    float age = 0.0f;
    float loopTime = 0.0f;
    float emitStart = 0.0f;  // age at which emission began (after the start delay)
    float emitEnd = 0.0f;    // age at which emission ended, while not emitting
    float clearedAt = -1.0f;
    float drawnStartSize = 1.0f;
};

}  // namespace Korvel::Platform::Render
