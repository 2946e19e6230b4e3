#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Color.h"

namespace Korvel::Platform::Render {

// Picture data by name; a window uploads it later. Headless runs keep the name and size only.
class Texture {
public:
    std::string name;
    int width = 0;
    int height = 0;
};

// A shader stands in by name: every name exists, and a material keeps whatever properties it is given.
class Shader {
public:
    std::string name;

    static std::shared_ptr<const Shader> Find(std::string_view name);
    // The property id of a name: the same 32-bit FNV-1a hash as animator names, so ids are stable everywhere.
    static int PropertyToID(std::string_view name);
};

// A shader with its float, colour and texture properties, by name or by property id. Shared by the renderers that
// hold it; Renderer::materials() gives each renderer instances of its own. Main thread only.
class Material {
public:
    explicit Material(std::shared_ptr<const Shader> shader);
    explicit Material(std::string_view shaderName) : Material(Shader::Find(shaderName)) {}
    // A copy with every property, named as the source.
    Material(const Material& source) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    int renderQueue = -1;  // -1: the shader's own

    const std::shared_ptr<const Shader>& shader() const { return shaderRef; }
    void SetShader(std::shared_ptr<const Shader> shader);

    bool HasProperty(int id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

    // Values that are not finite are refused with a warning and the old value stays: a NaN would poison every
    // pixel drawn with it.
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value);
    // 0 when unset.
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }

    void SetColor(int id, const Color& value);
    void SetColor(std::string_view name, const Color& value);
    // White when unset.
    Color GetColor(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    // "_BaseColor", else "_Color".
    Color color() const;
    void SetColor(const Color& value);

    void SetTexture(int id, std::shared_ptr<const Texture> texture);
    void SetTexture(std::string_view name, std::shared_ptr<const Texture> texture);
    std::shared_ptr<const Texture> GetTexture(int id) const;
    std::shared_ptr<const Texture> GetTexture(std::string_view name) const {
        return GetTexture(Shader::PropertyToID(name));
    }
    // Scale (1, 1 by default) and offset of a texture property.
    void SetTextureScale(std::string_view name, Engine::Vector2 scale);
    Engine::Vector2 GetTextureScale(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Engine::Vector2 offset);
    Engine::Vector2 GetTextureOffset(std::string_view name) const;

    void EnableKeyword(std::string_view keyword) { keywords.emplace(keyword); }
    void DisableKeyword(std::string_view keyword) { keywords.erase(std::string(keyword)); }
    bool IsKeywordEnabled(std::string_view keyword) const { return keywords.count(std::string(keyword)) > 0; }

    // The names of the properties set by name, in name order (for tools and the window).
    std::vector<std::string> GetPropertyNames() const;

    // {"name", "shader", "render_queue", "floats": {name: v}, "colors": {name: [r,g,b,a]},
    //  "textures": {name: {"texture", "scale", "offset"}}, "keywords": [...]}; bad entries are logged with
    // `source` and skipped.
    static std::shared_ptr<Material> FromJson(const nlohmann::json& data, std::string_view source);

private:
    struct TextureSlot {
        std::shared_ptr<const Texture> texture;
        Engine::Vector2 scale{1, 1};
        Engine::Vector2 offset{0, 0};
    };
    void Remember(std::string_view name, int id);
    TextureSlot& Slot(std::string_view name);

    std::shared_ptr<const Shader> shaderRef;
    std::map<int, float> floats;
    std::map<int, Color> colors;
    std::map<int, TextureSlot> textures;
    std::map<int, std::string> names;
    std::set<std::string, std::less<>> keywords;
};

}  // namespace Korvel::Platform::Render
