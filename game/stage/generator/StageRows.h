#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/core/utilities/SerializableStringEnum.h"
#include "game/stage/generator/ObstacleId.h"
#include "game/stage/generator/StageAreaId.h"

namespace Korvel::Hushling::Stage {

// A row of the generator's `availableArea`: which area template may fill the slots, and how.
struct StageArea {
    StageAreaId::Serializable AreaName;
    // The area appears at most through its own row, never as filler.
    bool IsUnique = false;
    bool IsRotate = true;
    // For a unique area, the slot it is pinned to; -1: not pinned. Ignored on a non-unique row.
    int32_t FixedPosition = -1;
};

// A row of a zone's `availableObstacle`: an obstacle template and its weight.
struct Obstacle {
    ObstacleId::Serializable ObstacleName;
    float RandomRate = 1.0f;
};

// In data a serialisable enumeration is its member's id (a string), or null.
template <class T>
void ReadEnumText(const nlohmann::json& j, Korvel::Utilities::SerializableStringEnum<T>& out) {
    out.SetStringValue(j.is_null() ? std::nullopt : std::optional<std::string>(j.get<std::string>()));
}
template <class T>
nlohmann::json WriteEnumText(const Korvel::Utilities::SerializableStringEnum<T>& in) {
    return in.StringValue() ? nlohmann::json(*in.StringValue()) : nlohmann::json(nullptr);
}

inline void from_json(const nlohmann::json& j, StageArea& row) {
    ReadEnumText(j.at("AreaName"), row.AreaName);
    row.IsUnique = j.value("IsUnique", false);
    row.IsRotate = j.value("IsRotate", true);
    row.FixedPosition = j.value("FixedPosition", -1);
}
inline void to_json(nlohmann::json& j, const StageArea& row) {
    j = {{"AreaName", WriteEnumText(row.AreaName)},
         {"IsUnique", row.IsUnique},
         {"IsRotate", row.IsRotate},
         {"FixedPosition", row.FixedPosition}};
}
inline void from_json(const nlohmann::json& j, Obstacle& row) {
    ReadEnumText(j.at("ObstacleName"), row.ObstacleName);
    row.RandomRate = j.value("RandomRate", 1.0f);
}
inline void to_json(nlohmann::json& j, const Obstacle& row) {
    j = {{"ObstacleName", WriteEnumText(row.ObstacleName)}, {"RandomRate", row.RandomRate}};
}

}  // namespace Korvel::Hushling::Stage

namespace nlohmann {
template <class T>
struct adl_serializer<Korvel::Utilities::SerializableStringEnum<T>> {
    static void from_json(const json& j, Korvel::Utilities::SerializableStringEnum<T>& out) {
        Korvel::Hushling::Stage::ReadEnumText(j, out);
    }
    static void to_json(json& j, const Korvel::Utilities::SerializableStringEnum<T>& in) {
        j = Korvel::Hushling::Stage::WriteEnumText(in);
    }
};
}  // namespace nlohmann
