#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The layout of a generated stage, as the master client sends it to every client (GenerateStageActionData). Every
// client builds the same stage from it; nothing of the layout is derived on the receiving side. Names and ids in
// it come from a peer: the stage builder checks them against its catalogue before loading anything.
namespace Korvel::Hushling::Stage {

// One obstacle of a zone: the obstacle template address, its position relative to the zone and its yaw (degrees).
struct ObstacleData {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Stage.ObstacleData";
    std::string Id;
    float PosX = 0;
    float PosY = 0;
    float PosZ = 0;
    float Rotate = 0;

    std::string GetInfo() const;
    template <class V>
    void Members(V& v) {
        v("Id", Id);
        v("PosX", PosX);
        v("PosY", PosY);
        v("PosZ", PosZ);
        v("Rotate", Rotate);
    }
    friend bool operator==(const ObstacleData&, const ObstacleData&) = default;
};

// The obstacles of one obstacle zone of an area.
struct ObstacleAreaData {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Stage.ObstacleAreaData";
    std::vector<Stage::ObstacleData> ObstacleData;

    std::string GetInfo() const;
    template <class V>
    void Members(V& v) {
        v("ObstacleData", ObstacleData);
    }
    friend bool operator==(const ObstacleAreaData&, const ObstacleAreaData&) = default;
};

// One slot of the stage: the area template address, its yaw (degrees) and one entry per obstacle zone in the
// area's zone order.
struct AreaData {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Stage.AreaData";
    std::string Name;
    float Rotate = 0;
    std::vector<ObstacleAreaData> ObstacleArea;

    std::string GetInfo() const;
    template <class V>
    void Members(V& v) {
        v("Name", Name);
        v("Rotate", Rotate);
        v("ObstacleArea", ObstacleArea);
    }
    friend bool operator==(const AreaData&, const AreaData&) = default;
};

// The whole layout: one AreaData per slot, in slot order. Id is never set (written as null).
struct StageGeneratorObjective {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Stage.StageGeneratorObjective";
    std::optional<std::string> Id;
    std::vector<AreaData> AreaDataList;

    std::string GetInfo() const;
    template <class V>
    void Members(V& v) {
        v("Id", Id);
        v("AreaDataList", AreaDataList);
    }
    friend bool operator==(const StageGeneratorObjective&, const StageGeneratorObjective&) = default;
};

}  // namespace Korvel::Hushling::Stage
