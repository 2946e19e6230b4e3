/*
 * Gathers the strings by which materials and their shader properties are addressed, one nested
 * struct per shader, so that code can copy values from one shader to another by pairing constants
 * of the same name. The strings have to match the shaders' own property names exactly.
 */
#pragma once

#include <memory>

namespace Korvel::Platform::Render {
class Material;
}

namespace Korvel::Hushling::Effects {

// Shader and shader-property names of the game's materials.
struct ShaderParam {
    // Used to read the main texture of a source material whatever its shader is; both nested
    // structs use the same string.
    static constexpr const char* Texture_Main = "_MainTex";

    struct CelShadingBase {
        // ConvertFromCelshadeBase compares this with the source's shader name to decide whether
        // the mask settings are copied.
        static constexpr const char* Name = "Shader Graphs/CelShadingBase";
        static constexpr const char* Color_Diffuse = "_DiffuseColor";
        static constexpr const char* Texture_Main = "_MainTex";
        // The unusual capital P is part of the name and is the same in both structs; tidying the
        // spelling here would address a different property.
        static constexpr const char* Float_Transparent = "_TransParentFX";
        static constexpr const char* Float_DisableAlpha = "_DisableAlpha";
        static constexpr const char* Bool_EnableGlowFX = "Boolean_f62fa47756bd421aab8bff65cf9aad54";
        static constexpr const char* Color_Glow = "Color_463701cc3ede4253a947f55cce0da52d";
        // Read as a float, with 0 meaning off; the dash shader has the same switch under another
        // name.
        static constexpr const char* Bool_EnableCustomColor = "Boolean_dcbeeb5fe681479e8a0a5bab0cce8d11";
        static constexpr const char* Texture_Mask = "Texture2D_c85ce9eb79c7438487eee69580d3f31b";
        // The three mask colours share one long name and differ only in the ending: none for R, _1
        // for G and _2 for B. A slip there would swap colours.
        static constexpr const char* Color_MaskR = "Color_a0cd44acc4f34879a479bfc867567216";
        static constexpr const char* Color_MaskG = "Color_a0cd44acc4f34879a479bfc867567216_1";
        static constexpr const char* Color_MaskB = "Color_a0cd44acc4f34879a479bfc867567216_2";
        static constexpr const char* Float_DiffusePower = "Vector1_846031dc83654f51b0a807b3344c30e6";
        static constexpr const char* Float_ColorPower = "Vector1_8d90cf138dee416281157eb034b6f8a6";
        static constexpr const char* Float_ShadowStrength = "_ShadowStrength";
        static constexpr const char* Float_LightingCutoff = "_LightingCutoff";
        static constexpr const char* Float_FalloffAmount = "_FalloffAmount";
        static constexpr const char* Float_NormalsSensitivity = "_NormalsSensitivity";
        static constexpr const char* Float_DepthSensitivity = "_DepthSensitivity";
        static constexpr const char* Float_Metallic = "_Metallic";
        static constexpr const char* Float_OutlineThickness = "_OutlineThickness";
        static constexpr const char* Color_OutlineColor = "_OutlineColor";
    };

    // Constants that share a name with CelShadingBase can still hold different strings, as the
    // mask, power and switch entries do. Take the constant from the struct of the shader that the
    // material uses.
    struct DashShader {
        static constexpr const char* Name = "Shader Graphs/DashShader";
        static constexpr const char* Color_Diffuse = "_DiffuseColor";
        static constexpr const char* Texture_Main = "_MainTex";
        static constexpr const char* Float_Transparent = "_TransParentFX";
        // Has no counterpart of the same name in CelShadingBase, and the conversion does not set
        // it.
        static constexpr const char* Float_OutLine = "_OutLine";
        // The conversion writes this only when the source's switch is on; otherwise the new
        // material keeps its initial value.
        static constexpr const char* Bool_EnableCustomColor = "_EnableCustomColor";
        static constexpr const char* Texture_Mask = "_TextureMask";
        static constexpr const char* Color_MaskR = "_ColorMaskR";
        static constexpr const char* Color_MaskG = "_ColorMaskG";
        static constexpr const char* Color_MaskB = "_ColorMaskB";
        static constexpr const char* Float_DiffusePower = "_DiffusePower";
        static constexpr const char* Float_ColorPower = "_ColorPower";

        // A new dash material with the source's main texture and, when the source is a cel-shading material with
        // its custom colours on, its mask texture, mask colours, powers and the switch itself.
        static std::shared_ptr<Platform::Render::Material> ConvertFromCelshadeBase(
            const Platform::Render::Material& source);
    };
};

}  // namespace Korvel::Hushling::Effects
