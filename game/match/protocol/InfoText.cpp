/*
 * Formats floats, flags and vectors for log text, independently of the locale.
 */
#include "game/match/protocol/InfoText.h"

#include <charconv>

namespace Korvel::Hushling::GameMode::InfoText {

std::string Float(float value) {
    // The shortest form of any float fits well within 32 characters, so the conversion's error
    // code is not tested.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Bool(bool value) {
    return value ? "True" : "False";
}

std::string Vector(const Engine::Vector3& value) {
    return "(" + Float(value.x) + ", " + Float(value.y) + ", " + Float(value.z) + ")";
}

}  // namespace Korvel::Hushling::GameMode::InfoText
