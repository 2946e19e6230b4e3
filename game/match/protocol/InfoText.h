#pragma once

#include <string>

#include "platform/engine/Math.h"

// Value texts for the records' log descriptions (GetInfo).
namespace Korvel::Hushling::GameMode::InfoText {

// The shortest text that reads back to the same float ("12.5", "0.1").
std::string Float(float value);
// "True" or "False".
std::string Bool(bool value);
// "(x, y, z)" with the floats as above.
std::string Vector(const Engine::Vector3& value);

}  // namespace Korvel::Hushling::GameMode::InfoText
