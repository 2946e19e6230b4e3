#pragma once

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"

namespace Korvel::Engine {

// Vectors as [x, y(, z)] arrays or {"x":..,"y":..} objects; quaternions as [x, y, z, w]. Reading anything else
// throws nlohmann's type error, which field readers turn into a logged error.
void to_json(nlohmann::json& j, const Vector2& v);
void from_json(const nlohmann::json& j, Vector2& v);
void to_json(nlohmann::json& j, const Vector3& v);
void from_json(const nlohmann::json& j, Vector3& v);
void to_json(nlohmann::json& j, const Quaternion& q);
void from_json(const nlohmann::json& j, Quaternion& q);

}  // namespace Korvel::Engine
