#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Effects {

// Switches one object between its own render layer (taken each time this component is enabled) and the outline
// layer "MachineOutline". Main thread only.
class EffectOutlineOcclusion final : public Engine::Component {
public:
    static constexpr const char* outlineLayerName = "MachineOutline";

    // Editor fields: meshObject (path in the template), isEnable.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> meshObject;

    void OutlineEnable();
    void OutlineDisable();
    bool IsOutlineEnable() const { return isEnable; }
    int OwnLayer() const { return layerMask; }

protected:
    void OnEnable() override;

private:
    bool isEnable = false;
    int layerMask = 0;
};

}  // namespace Korvel::Hushling::Effects
