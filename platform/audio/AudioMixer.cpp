/*
 * Converts between decibels and linear gain, and builds the tree of buses whose volumes scale the
 * voices routed into them. A group stores only its own level and a shared pointer to its parent,
 * so a gain is worked out by walking upwards and a change to a parent takes effect at the next
 * EffectiveGain call. Exposed parameters hold a group together with the level it had on exposure,
 * which is why FromJson sets the volumes before it reads the exposed names.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace Korvel::Platform::Audio {

float DecibelsToLinear(float decibels) {
    // The negated comparison also sends NaN to silence. Exactly -80 dB gives 0 rather than 0.0001,
    // so a group at its minimum is truly mute.
    if (!(decibels > AudioMixerGroup::minimumDecibels))
        return 0.0f;
    // For example, -6 dB gives about 0.501, 0 dB gives 1 and the +20 dB maximum gives 10.
    return std::pow(10.0f, decibels / 20.0f);
}

float LinearToDecibels(float linear) {
    // Catches zero, negative values and NaN, for which the logarithm has no finite result.
    if (!(linear > 0.0f))
        return AudioMixerGroup::minimumDecibels;
    return std::max(AudioMixerGroup::minimumDecibels, 20.0f * std::log10(linear));
}

AudioMixerGroup::AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent)
    : groupName(std::move(name)), parentGroup(std::move(parent)) {}

std::string AudioMixerGroup::path() const {
    return parentGroup ? parentGroup->path() + "/" + groupName : groupName;
}

void AudioMixerGroup::SetVolumeDecibels(float value) {
    // NaN passes through std::clamp unchanged, so it is dropped here and the previous level stays.
    if (std::isnan(value))
        return;
    decibels = std::clamp(value, minimumDecibels, maximumDecibels);
}

float AudioMixerGroup::EffectiveGain() const {
    float gain = LinearGain();
    // Gains multiply where decibels would add: a group at -6 dB under a parent at -6 dB plays at
    // about 0.251. One silent ancestor makes the product 0.
    for (const AudioMixerGroup* g = parentGroup.get(); g != nullptr; g = g->parentGroup.get())
        gain *= g->LinearGain();
    return gain;
}

AudioMixer::AudioMixer(std::string name) : mixerName(std::move(name)) {
    // Master must stay the first element, because Master() returns groups.front().
    groups.push_back(std::make_shared<AudioMixerGroup>("Master", nullptr));
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string name,
                                                      const std::shared_ptr<AudioMixerGroup>& parent) {
    // Names are unique across the whole mixer, not just among siblings, since FindGroup looks
    // groups up by bare name and ignores the path.
    if (name.empty() || FindGroup(name))
        return nullptr;
    auto under = parent ? parent : Master();
    if (std::find(groups.begin(), groups.end(), under) == groups.end())
        return nullptr;  // a group of another mixer
    auto group = std::make_shared<AudioMixerGroup>(std::move(name), under);
    groups.push_back(group);
    return group;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) const {
    for (auto& g : groups)
        if (g->name() == name)
            return g;
    return nullptr;
}

bool AudioMixer::ExposeVolume(std::string parameter, std::string_view groupName) {
    auto group = FindGroup(groupName);
    if (!group || parameter.empty() || exposed.count(parameter) != 0)
        return false;
    // The present level is recorded here, and ClearFloat later returns the group to it.
    exposed.emplace(std::move(parameter), Exposed{group, group->volumeDecibels()});
    return true;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    auto it = exposed.find(parameter);
    if (it == exposed.end())
        return false;
    it->second.group->SetVolumeDecibels(decibels);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    auto it = exposed.find(parameter);
    if (it == exposed.end())
        return false;
    decibels = it->second.group->volumeDecibels();
    return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
    auto it = exposed.find(parameter);
    if (it == exposed.end())
        return false;
    it->second.group->SetVolumeDecibels(it->second.initialDecibels);
    return true;
}

std::shared_ptr<AudioMixer> AudioMixer::FromJson(const nlohmann::json& document, std::string& error) {
    if (!document.is_object()) {
        error = "a mixer must be a JSON object";
        return nullptr;
    }
    auto mixer = std::make_shared<AudioMixer>(document.value("name", std::string("Mixer")));
    if (auto it = document.find("groups"); it != document.end()) {
        if (!it->is_array()) {
            error = "\"groups\" must be an array";
            return nullptr;
        }
        for (const auto& g : *it) {
            if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) {
                error = "a group needs a \"name\"";
                return nullptr;
            }
            std::string name = g["name"].get<std::string>();
            std::string parentName = g.contains("parent") && g["parent"].is_string() ? g["parent"].get<std::string>()
                                                                                     : std::string("Master");
            // The parent is looked up before this group is added, so a group that names itself or
            // a later group as its parent is refused. This also rules out cycles.
            auto parent = mixer->FindGroup(parentName);
            if (!parent) {
                error = "group '" + name + "' names an unknown parent '" + parentName + "'";
                return nullptr;
            }
            // An entry called "Master" adds no group; it addresses the existing root, so that a
            // document can set its volume.
            auto group = name == "Master" ? mixer->Master() : mixer->AddGroup(name, parent);
            if (!group) {
                error = "group '" + name + "' is defined twice";
                return nullptr;
            }
            if (g.contains("volume")) {
                if (!g["volume"].is_number()) {
                    error = "the volume of group '" + name + "' is not a number";
                    return nullptr;
                }
                group->SetVolumeDecibels(g["volume"].get<float>());
            }
        }
    }
    // Read after all groups, so the level ClearFloat restores is the one given in the document,
    // not the 0 dB default.
    if (auto it = document.find("exposed"); it != document.end()) {
        if (!it->is_object()) {
            error = "\"exposed\" must be an object";
            return nullptr;
        }
        for (auto& [parameter, group] : it->items()) {
            if (!group.is_string() || !mixer->ExposeVolume(parameter, group.get<std::string>())) {
                error = "exposed parameter '" + parameter + "' does not name a group";
                return nullptr;
            }
        }
    }
    return mixer;
}

}  // namespace Korvel::Platform::Audio
