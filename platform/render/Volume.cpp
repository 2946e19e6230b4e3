/*
 * Stores a volume's weight and its profile of named values, and registers the volume with the
 * render system while enabled. The profile may be shared between volumes until profile() is
 * called, which gives this volume its own copy. The profile pointer stays non-null throughout, and
 * the code here dereferences it without checking.
 */
#include "platform/render/Volume.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::Volume, "Korvel.Platform.Render.Volume")

namespace Korvel::Platform::Render {

// On a miss, out keeps its value, so a caller can set a default beforehand.
bool VolumeProfile::TryGetFloat(std::string_view key, float& out) const {
    auto it = floats.find(key);
    if (it == floats.end())
        return false;
    out = it->second;
    return true;
}

bool VolumeProfile::TryGetColor(std::string_view key, Color& out) const {
    auto it = colors.find(key);
    if (it == colors.end())
        return false;
    out = it->second;
    return true;
}

void to_json(nlohmann::json& j, const VolumeProfile& p) {
    j = nlohmann::json{{"name", p.name}, {"floats", p.floats}, {"colors", p.colors}};
}

void from_json(const nlohmann::json& j, VolumeProfile& p) {
    p.name = j.value("name", std::string());
    // Clearing first means entries absent from the JSON do not survive from the old profile.
    p.floats.clear();
    p.colors.clear();
    if (auto f = j.find("floats"); f != j.end())
        for (auto it = f->begin(); it != f->end(); ++it)
            p.floats[it.key()] = it->get<float>();
    if (auto c = j.find("colors"); c != j.end())
        for (auto it = c->begin(); it != c->end(); ++it)
            p.colors[it.key()] = it->get<Color>();
}

void Volume::Fields(Engine::FieldVisitor& v) {
    // Going through SetWeight gives an edited or loaded weight the same clamp and NaN check as one
    // set by code.
    float w = volumeWeight;
    v("weight", w);
    SetWeight(w);
    v("priority", priority);
    v("isGlobal", isGlobal);
    v("blendDistance", blendDistance);
    // The result is written into the existing object, not a new one, so others sharing this
    // profile see the change.
    VolumeProfile data = *profileRef;
    v("profile", data);
    *profileRef = std::move(data);
}

Volume::~Volume() {
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).volumes.Remove(this);
}

void Volume::OnEnable() {
    RenderSystem::Of(*GetRuntime()).volumes.Add(this);
}

void Volume::OnDisable() {
    RenderSystem::Of(*GetRuntime()).volumes.Remove(this);
}

void Volume::SetWeight(float value) {
    // This must come before the clamp, which would let NaN through because its comparisons are
    // false.
    if (std::isnan(value)) {
        Engine::Log::Warning("volume on \"" + (gameObject() ? gameObject()->name() : std::string()) +
                             "\": a weight that is not a number refused");
        return;
    }
    volumeWeight = std::clamp(value, 0.0f, 1.0f);
}

void Volume::SetSharedProfile(std::shared_ptr<VolumeProfile> profile) {
    // Null becomes an empty profile to keep the pointer valid. Clearing ownProfile makes the next
    // profile() call copy again, so edits made through it do not reach the shared one.
    profileRef = profile ? std::move(profile) : std::make_shared<VolumeProfile>();
    ownProfile = false;
}

std::shared_ptr<VolumeProfile> Volume::profile() {
    // Pointers taken from sharedProfile() before this copy keep referring to the old object.
    if (!ownProfile) {
        profileRef = std::make_shared<VolumeProfile>(*profileRef);
        ownProfile = true;
    }
    return profileRef;
}

}  // namespace Korvel::Platform::Render
