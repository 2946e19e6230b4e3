#pragma once

#include <memory>
#include <string>

namespace Korvel::Hushling::GameData {
struct HidingObjectData;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::HidingObject {

// The match's hiding objects: the offers to the local hider, the pick, the rerolls and the close of each choice
// window; random objects for the decoy. One per match, made by the match root. Main thread only.
class HidingObjectController {
public:
    explicit HidingObjectController(Gameplay::GameplayController* gameplayController);
    ~HidingObjectController();

    // The player's own client: records the pick and returns its record (null for an id the game data lacks).
    std::shared_ptr<const GameData::HidingObjectData> SelectHidingObject(const std::string& hidingObjectId,
                                                                        bool isAutoSelect);
    // The record of an id of the game data; null when unknown.
    std::shared_ptr<const GameData::HidingObjectData> GetHidingObjectData(const std::string& hidingObjectId) const;
    // A uniformly random record of the match's pool (the pool is not changed); null when the pool is empty.
    std::shared_ptr<const GameData::HidingObjectData> GetRandomHidingObject() const;
    // The local player's choice window closes (its death).
    void EndSelection();
    void Dispose();

private:
    Gameplay::GameplayController* gameplayController;
};

}  // namespace Korvel::Hushling::HidingObject
