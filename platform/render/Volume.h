#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/render/Color.h"

namespace Korvel::Platform::Render {

// The drawing values of a post-processing volume ("bloom.intensity", "vignette.color", ...), kept by name for
// the window.
class VolumeProfile {
public:
    std::string name;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, Color, std::less<>> colors;

    bool TryGetFloat(std::string_view key, float& out) const;
    bool TryGetColor(std::string_view key, Color& out) const;
};
// {"name", "floats": {...}, "colors": {...}}
void to_json(nlohmann::json& j, const VolumeProfile& p);
void from_json(const nlohmann::json& j, VolumeProfile& p);

// A post-processing volume: its profile applies with `weight` (0..1, set by code), the higher priority on top.
// Main thread only.
class Volume final : public Engine::Component {
public:
    ~Volume() override;
    // Editor fields: weight, priority, isGlobal, blendDistance, profile.
    void Fields(Engine::FieldVisitor& visitor) override;

    float weight() const { return volumeWeight; }
    // Clamped to 0..1; a value that is not a number is refused (logged) and the weight stays.
    void SetWeight(float value);
    float priority = 0.0f;
    bool isGlobal = true;
    float blendDistance = 0.0f;

    std::shared_ptr<VolumeProfile> sharedProfile() const { return profileRef; }
    void SetSharedProfile(std::shared_ptr<VolumeProfile> profile);
    // This volume's own copy, made on first use.
    std::shared_ptr<VolumeProfile> profile();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float volumeWeight = 1.0f;
    std::shared_ptr<VolumeProfile> profileRef = std::make_shared<VolumeProfile>();
    bool ownProfile = false;
};

}  // namespace Korvel::Platform::Render
