#pragma once

#include "platform/engine/Component.h"

namespace Korvel::Platform::Audio {

// The ears of the scene: voices are attenuated by their distance to the enabled listener's world position (the
// most recently enabled one when there are several).
class AudioListener final : public Engine::Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Korvel::Platform::Audio
