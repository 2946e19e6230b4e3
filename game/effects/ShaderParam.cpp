/*
 * Builds a dash material from an existing one, carrying over its main texture and, for a
 * cel-shading source with custom colours on, its mask settings. The source is only read; the
 * caller receives a new material.
 */
#include "game/effects/ShaderParam.h"

#include "platform/render/Material.h"

namespace Korvel::Hushling::Effects {

using Platform::Render::Material;

std::shared_ptr<Material> ShaderParam::DashShader::ConvertFromCelshadeBase(const Material& source) {
    auto material = std::make_shared<Material>(Name);
    material->SetTexture(Texture_Main, source.GetTexture(ShaderParam::Texture_Main));
    bool isCelShading = source.shader() != nullptr && source.shader()->name == CelShadingBase::Name;
    float enableCustomColor = source.GetFloat(CelShadingBase::Bool_EnableCustomColor);
    // The switch is stored as a float, and any value other than 0 counts as on.
    if (isCelShading && enableCustomColor != 0.0f) {
        // The two shaders name these properties differently, so each value is read under the
        // source's name and written under the dash shader's.
        material->SetTexture(Texture_Mask, source.GetTexture(CelShadingBase::Texture_Mask));
        material->SetColor(Color_MaskR, source.GetColor(CelShadingBase::Color_MaskR));
        material->SetColor(Color_MaskG, source.GetColor(CelShadingBase::Color_MaskG));
        material->SetColor(Color_MaskB, source.GetColor(CelShadingBase::Color_MaskB));
        material->SetFloat(Float_DiffusePower, source.GetFloat(CelShadingBase::Float_DiffusePower));
        material->SetFloat(Float_ColorPower, source.GetFloat(CelShadingBase::Float_ColorPower));
        material->SetFloat(Bool_EnableCustomColor, enableCustomColor);
    }
    return material;
}

}  // namespace Korvel::Hushling::Effects
