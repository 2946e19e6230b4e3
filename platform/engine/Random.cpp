/*
 * Draws numbers from a seedable engine, and makes and checks GUID text. The free functions in
 * Random forward to the current runtime's source, or to a per-thread one when no runtime is
 * current. Draws advance shared engine state, so adding or reordering calls changes what a seed
 * produces afterwards. NewGuid stays outside that sequence.
 */
#include "platform/engine/Random.h"

#include <openssl/rand.h>

#include <cmath>
#include <numbers>

#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

int RandomSource::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without drawing, so the engine does not advance.
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // The distribution includes both bounds, hence the minus one: Range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(engine);
}

float RandomSource::Range(float min, float max) {
    if (max < min)
        std::swap(min, max);
    if (max == min)
        return min;
    // Inclusive at both ends: draw on [0,1] in 2^24 steps, which a float represents exactly.
    uint32_t step = static_cast<uint32_t>(engine() >> 40);  // 24 bits
    // Dividing by the largest step, not by the step count, is what lets t reach exactly 1.
    float t = static_cast<float>(step) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * t;
}

float RandomSource::Value() {
    return Range(0.0f, 1.0f);
}

Vector2 RandomSource::InsideUnitCircle() {
    // Area grows with the square of the radius, so the root keeps points from crowding the centre:
    // a draw of 0.25 gives radius 0.5, which encloses a quarter of the area.
    float r = std::sqrt(Value());
    float angle = Value() * 2.0f * std::numbers::pi_v<float>;
    return Vector2(r * std::cos(angle), r * std::sin(angle));
}

void RandomSource::Bytes(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(engine() >> 56);
}

namespace {
RandomSource& Source() {
    if (Runtime* runtime = Runtime::Current())
        return runtime->Random();
    thread_local RandomSource fallback;
    return fallback;
}
}  // namespace

namespace Random {
int Range(int minInclusive, int maxExclusive) {
    return Source().Range(minInclusive, maxExclusive);
}
float Range(float min, float max) {
    return Source().Range(min, max);
}
float Value() {
    return Source().Value();
}
Vector2 InsideUnitCircle() {
    return Source().InsideUnitCircle();
}
}  // namespace Random

std::string NewGuid() {
    uint8_t bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // The OS source failing is not something a caller can handle; fall back to a non-deterministic engine.
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<uint8_t>(device());
    }
    // Sets the version to 4 and, in byte 8, the variant bits to binary 10: 0xAB becomes 0x4B here,
    // and 0xFF becomes 0xBF there.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0F]);
    }
    return text;
}

// Checks only length, dashes and hex digits; either case and any version pass.
bool IsGuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace Korvel::Engine
