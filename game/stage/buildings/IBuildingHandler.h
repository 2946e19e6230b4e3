#pragma once

#include <string>

namespace Korvel::Hushling::Stage {

// Something a stage building reacts to when it enters or leaves the building's trigger: players, decoys and clue
// markers. Found on the entering object as a component, so implementers are components.
class IBuildingHandler {
public:
    virtual ~IBuildingHandler() = default;
    // Whether the building should also change the view (hidden parts, the camera's inside mask, the see-through
    // collider): true only for this client's own player.
    virtual bool IsBuildingTargetLocalPlayer() const = 0;
    // Switches the implementer's layers to (isEnter) or back from the twins named by `mappingLayer`, a format with
    // one "{0}" for the layer's own name.
    virtual void SetTriggerBuilding(bool isEnter, const std::string& mappingLayer) = 0;
};

}  // namespace Korvel::Hushling::Stage
