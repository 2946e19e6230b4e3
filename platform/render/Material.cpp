/*
 * Keeps a material's values in maps keyed by a hash of the property name. Setters that take a name
 * hash it, remember its text and then write to the same maps as those that take an id, so both
 * routes reach the same value. A texture shares one slot with its scale and offset. FromJson fills
 * a new material, passing floats and colours through the setters so that their finite checks apply
 * to loaded data too.
 */
#include "platform/render/Material.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/JsonMath.h"
#include "platform/engine/Log.h"

namespace Korvel::Platform::Render {

// Makes a new object per call, so two finds of one name give different pointers; compare shaders
// by name. The result is never null.
std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    auto shader = std::make_shared<Shader>();
    shader->name = std::string(name);
    return shader;
}

int Shader::PropertyToID(std::string_view name) {
    uint32_t hash = 2166136261u;
    // The bytes must be read as unsigned: a signed char of 0x80 or above would sign-extend and
    // change the upper bits of the hash. The multiplication wraps at 32 bits. "a" hashes to
    // 3826002220, which the cast below turns into -468965076, so a negative id is normal.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

Material::Material(std::shared_ptr<const Shader> shader) : shaderRef(std::move(shader)) {
    // Together with SetShader ignoring null, this keeps shaderRef non-null, which the next line
    // relies on.
    if (!shaderRef)
        shaderRef = Shader::Find("");
    name = shaderRef->name;
}

void Material::SetShader(std::shared_ptr<const Shader> shader) {
    if (shader)
        shaderRef = std::move(shader);
}

// The hash can't be turned back into text, so the name is kept for warnings and GetPropertyNames.
// A property set only by id has no entry here.
void Material::Remember(std::string_view propertyName, int id) {
    if (names.find(id) == names.end())
        names.emplace(id, std::string(propertyName));
}

bool Material::HasProperty(int id) const {
    return floats.count(id) > 0 || colors.count(id) > 0 || textures.count(id) > 0;
}

void Material::SetFloat(int id, float value) {
    if (!std::isfinite(value)) {
        auto it = names.find(id);
        Engine::Log::Warning("material \"" + name + "\": a value that is not a number for " +
                             (it != names.end() ? it->second : std::to_string(id)) + " refused");
        return;
    }
    floats[id] = value;
}

void Material::SetFloat(std::string_view propertyName, float value) {
    int id = Shader::PropertyToID(propertyName);
    // Remembered before the value is checked, so that a refusal can print the name instead of the
    // number.
    Remember(propertyName, id);
    SetFloat(id, value);
}

float Material::GetFloat(int id) const {
    auto it = floats.find(id);
    return it != floats.end() ? it->second : 0.0f;
}

void Material::SetColor(int id, const Color& value) {
    if (!std::isfinite(value.r) || !std::isfinite(value.g) || !std::isfinite(value.b) || !std::isfinite(value.a)) {
        Engine::Log::Warning("material \"" + name + "\": a colour that is not a number refused");
        return;
    }
    colors[id] = value;
}

void Material::SetColor(std::string_view propertyName, const Color& value) {
    int id = Shader::PropertyToID(propertyName);
    Remember(propertyName, id);
    SetColor(id, value);
}

Color Material::GetColor(int id) const {
    auto it = colors.find(id);
    return it != colors.end() ? it->second : Color::white;
}

Color Material::color() const {
    int base = Shader::PropertyToID("_BaseColor");
    return colors.count(base) ? GetColor(base) : GetColor(Shader::PropertyToID("_Color"));
}

// Writes where color() will look: "_Color" only if it is the sole one of the two present,
// otherwise "_BaseColor". A material with neither gains "_BaseColor".
void Material::SetColor(const Color& value) {
    SetColor(HasProperty("_Color") && !HasProperty("_BaseColor") ? "_Color" : "_BaseColor", value);
}

void Material::SetTexture(int id, std::shared_ptr<const Texture> texture) {
    // Only the picture changes; the slot's scale and offset stay. A null texture still leaves a
    // slot, so HasProperty stays true.
    textures[id].texture = std::move(texture);
}

void Material::SetTexture(std::string_view propertyName, std::shared_ptr<const Texture> texture) {
    Slot(propertyName).texture = std::move(texture);
}

std::shared_ptr<const Texture> Material::GetTexture(int id) const {
    auto it = textures.find(id);
    return it != textures.end() ? it->second.texture : nullptr;
}

// Creates the slot on first use, with scale 1, 1 and offset 0, 0. Getters search the map instead,
// so that reading adds no property.
Material::TextureSlot& Material::Slot(std::string_view propertyName) {
    int id = Shader::PropertyToID(propertyName);
    Remember(propertyName, id);
    return textures[id];
}

void Material::SetTextureScale(std::string_view propertyName, Engine::Vector2 scale) {
    // Checked before Slot is called, so a refused scale doesn't create the property. Unlike floats
    // and colours, it is dropped without a warning.
    if (std::isfinite(scale.x) && std::isfinite(scale.y))
        Slot(propertyName).scale = scale;
}

Engine::Vector2 Material::GetTextureScale(std::string_view propertyName) const {
    auto it = textures.find(Shader::PropertyToID(propertyName));
    return it != textures.end() ? it->second.scale : Engine::Vector2{1, 1};
}

void Material::SetTextureOffset(std::string_view propertyName, Engine::Vector2 offset) {
    if (std::isfinite(offset.x) && std::isfinite(offset.y))
        Slot(propertyName).offset = offset;
}

Engine::Vector2 Material::GetTextureOffset(std::string_view propertyName) const {
    auto it = textures.find(Shader::PropertyToID(propertyName));
    return it != textures.end() ? it->second.offset : Engine::Vector2{0, 0};
}

std::vector<std::string> Material::GetPropertyNames() const {
    std::vector<std::string> out;
    for (const auto& [id, n] : names)
        out.push_back(n);
    // The map is ordered by hash, which says nothing about the order of the names.
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<Material> Material::FromJson(const nlohmann::json& data, std::string_view source) {
    // value() throws on JSON that is not an object, hence the test before it. The material is
    // built first so that the error path below has one to return.
    std::string shaderName = data.is_object() ? data.value("shader", std::string()) : std::string();
    auto material = std::make_shared<Material>(shaderName);
    if (!data.is_object()) {
        Engine::Log::Error(std::string(source) + ": a material must be an object; a plain one stands in");
        return material;
    }
    material->name = data.value("name", shaderName);
    std::string where = std::string(source) + ": material \"" + material->name + "\"";
    material->renderQueue = data.value("render_queue", -1);
    // Runs apply on the entries of one section. The try sits inside the loop, so a malformed entry
    // is logged and the ones after it still load. A section that is absent or not an object is
    // passed over silently.
    auto each = [&](const char* key, auto&& apply) {
        auto it = data.find(key);
        if (it == data.end() || !it->is_object())
            return;
        for (auto p = it->begin(); p != it->end(); ++p) {
            try {
                apply(p.key(), *p);
            } catch (const std::exception& e) {
                Engine::Log::Error(where + " " + key + " entry \"" + p.key() + "\" is malformed (" + e.what() +
                                   "); skipped");
            }
        }
    };
    each("floats", [&](const std::string& k, const nlohmann::json& v) { material->SetFloat(k, v.get<float>()); });
    each("colors", [&](const std::string& k, const nlohmann::json& v) { material->SetColor(k, v.get<Color>()); });
    each("textures", [&](const std::string& k, const nlohmann::json& v) {
        auto& slot = material->Slot(k);
        if (v.contains("texture")) {
            // Only the name is known here; width and height stay 0.
            auto texture = std::make_shared<Texture>();
            texture->name = v.at("texture").get<std::string>();
            slot.texture = texture;
        }
        if (v.contains("scale"))
            slot.scale = v.at("scale").get<Engine::Vector2>();
        if (v.contains("offset"))
            slot.offset = v.at("offset").get<Engine::Vector2>();
    });
    if (auto k = data.find("keywords"); k != data.end() && k->is_array())
        for (const auto& keyword : *k)
            if (keyword.is_string())
                material->EnableKeyword(keyword.get<std::string>());
    return material;
}

}  // namespace Korvel::Platform::Render
