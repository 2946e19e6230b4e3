#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/engine/Math.h"

namespace Korvel::Engine {

// A seedable random source with the engine's conventions. Each runtime has its own (Random::... uses the current
// runtime's), so runs are reproducible per seed.
class RandomSource {
public:
    explicit RandomSource(uint64_t seed = 5489u) : engine(seed) {}

    void Seed(uint64_t seed) { engine.seed(seed); }
    // [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // [min, max], both ends included; the ends may come in either order.
    float Range(float min, float max);
    // [0, 1].
    float Value();
    // A point inside the unit circle, uniform over its area.
    Vector2 InsideUnitCircle();
    // 16 random bytes; the basis of GUIDs.
    void Bytes(uint8_t* out, size_t count);

private:
    std::mt19937_64 engine;
};

namespace Random {
int Range(int minInclusive, int maxExclusive);
float Range(float min, float max);
float Value();
Vector2 InsideUnitCircle();
}  // namespace Random

// GUIDs as 36-character lower-case text ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"), version 4. Drawn from the
// operating system's random source, not the seedable one: ids must not repeat across runs or runtimes.
std::string NewGuid();
bool IsGuid(std::string_view text);

}  // namespace Korvel::Engine
