/*
 * Shows or hides an outline by moving the mesh object between render layers; the object's own
 * layer is noted on enable, and the outline is then applied or removed according to the stored
 * switch.
 */
#include "game/effects/EffectOutlineOcclusion.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(EffectOutlineOcclusion, "Korvel.Hushling.Effects.EffectOutlineOcclusion")

void EffectOutlineOcclusion::Fields(Engine::FieldVisitor& v) {
    v("meshObject", meshObject);
    v("isEnable", isEnable);
}

void EffectOutlineOcclusion::OnEnable() {
    if (auto* target = meshObject.Get())
        layerMask = target->layer();
    // The switch holds the editor value or the last request, so a request made earlier is applied
    // again here.
    if (isEnable)
        OutlineEnable();
    else
        OutlineDisable();
}

void EffectOutlineOcclusion::OutlineEnable() {
    if (auto* target = meshObject.Get())
        target->SetLayer(Engine::LayerMask::NameToLayer(outlineLayerName));
    isEnable = true;
}

void EffectOutlineOcclusion::OutlineDisable() {
    // Despite its name, layerMask holds a layer index as returned by layer(), not a bit mask.
    if (auto* target = meshObject.Get())
        target->SetLayer(layerMask);
    isEnable = false;
}

}  // namespace Korvel::Hushling::Effects
