/*
 * Writes a layout as readable text, each level adding a heading and then the text of the level
 * below, from the whole layout through areas and zones down to single obstacles. An empty list
 * leaves just the heading.
 */
#include "game/stage/generator/StageGeneratorObjective.h"

#include "game/match/protocol/InfoText.h"

namespace Korvel::Hushling::Stage {

namespace InfoText = GameMode::InfoText;

std::string ObstacleData::GetInfo() const {
    return "obstacleId = " + Id + "\npositionX = " + InfoText::Float(PosX) + "\npositionY = " + InfoText::Float(PosY) +
           "\npositionZ = " + InfoText::Float(PosZ) + "\nrotation = " + InfoText::Float(Rotate) + "\n";
}

std::string ObstacleAreaData::GetInfo() const {
    std::string info = "obstacleData : \n";
    for (const auto& obstacle : ObstacleData)
        info += obstacle.GetInfo();
    return info;
}

// Zones are numbered from 1, so the zone at index 0 appears as "1 =>". The area's own Rotate is
// not part of the text.
std::string AreaData::GetInfo() const {
    std::string info = "Name : " + Name + "\n";
    int number = 1;
    for (const auto& zone : ObstacleArea)
        info += std::to_string(number++) + " => obstacleAreaData : \n" + zone.GetInfo() + "\n";
    return info + "--------------------------\n";
}

std::string StageGeneratorObjective::GetInfo() const {
    std::string info = "StageGeneratorObjective : \n";
    int number = 1;
    for (const auto& area : AreaDataList)
        info += std::to_string(number++) + " => areaData : \n" + area.GetInfo();
    return info;
}

}  // namespace Korvel::Hushling::Stage
