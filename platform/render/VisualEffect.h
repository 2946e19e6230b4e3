#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Korvel::Platform::Render {

// An effect graph kept as state on the scaled clock: it spawns `spawnRate` particles a second from Play until
// Stop (or, with a spawnDuration, for that many seconds at most), each living `lifetime` seconds; the alive count
// follows from that. Exposed properties are kept by name for
// the window. Main thread only.
class VisualEffect final : public Engine::Component {
public:
    ~VisualEffect() override;

    // Editor fields: spawnRate, lifetime, spawnDuration, playOnAwake, pause, playRate, floats, vectors (name ->
    // value).
    void Fields(Engine::FieldVisitor& visitor) override;

    float spawnRate = 10.0f;
    float lifetime = 1.0f;
    // Seconds a Play spawns for, as a one-shot graph does; 0 spawns until Stop.
    float spawnDuration = 0.0f;
    bool playOnAwake = true;
    bool pause = false;
    float playRate = 1.0f;

    void Play();
    void Stop();
    // Drops every particle and starts again as when enabled.
    void Reinit();
    int aliveParticleCount() const;
    bool HasAnySystemAwake() const { return spawning || aliveParticleCount() > 0; }
    bool isSpawning() const { return spawning; }

    bool HasFloat(std::string_view name) const { return floats.count(std::string(name)) > 0; }
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetVector3(std::string_view name, const Engine::Vector3& value) { vectors[std::string(name)] = value; }
    Engine::Vector3 GetVector3(std::string_view name) const;

    void Simulate(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool spawning = false;
    float age = 0.0f;
    float spawnStart = 0.0f;
    float spawnEnd = 0.0f;
    bool everSpawned = false;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, Engine::Vector3, std::less<>> vectors;
};

}  // namespace Korvel::Platform::Render
