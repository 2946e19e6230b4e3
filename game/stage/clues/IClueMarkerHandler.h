#pragma once

namespace Korvel::Hushling::Stage {

// Something that clears a static marker by walking into it: a first-team seeker player answers true, a decoy false.
class IClueMarkerHandler {
public:
    virtual ~IClueMarkerHandler() = default;
    virtual bool IsAffectWithMarker() const = 0;
};

}  // namespace Korvel::Hushling::Stage
