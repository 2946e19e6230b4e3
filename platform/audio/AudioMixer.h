#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Platform::Audio {

// Decibels to a linear gain; -80 dB and below is silence.
float DecibelsToLinear(float decibels);
// A linear gain to decibels; 0 (and below) is -80 dB.
float LinearToDecibels(float linear);

// One bus of a mixer: a volume in decibels that applies to everything routed into it and into its children.
// Shared (std::shared_ptr) by the mixer and the voices routed to it, so a voice never outlives its group's data.
class AudioMixerGroup {
public:
    static constexpr float minimumDecibels = -80.0f;
    static constexpr float maximumDecibels = 20.0f;

    AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent);

    const std::string& name() const { return groupName; }
    const std::shared_ptr<AudioMixerGroup>& parent() const { return parentGroup; }
    // "Master/SFX/UI".
    std::string path() const;

    float volumeDecibels() const { return decibels; }
    // Clamped to -80..+20 dB.
    void SetVolumeDecibels(float value);
    // This group's own gain.
    float LinearGain() const { return DecibelsToLinear(decibels); }
    // The product of the gains of this group and every group above it.
    float EffectiveGain() const;

private:
    std::string groupName;
    std::shared_ptr<AudioMixerGroup> parentGroup;
    float decibels = 0.0f;
};

// A tree of groups under "Master", with exposed parameters: names that set a group's volume in decibels (what a
// sound library and the options screen drive). Main thread only.
class AudioMixer {
public:
    explicit AudioMixer(std::string name = "Mixer");

    // Reads {"name": "Main", "groups": [{"name": "Music", "parent": "Master", "volume": -3}, ...],
    //        "exposed": {"MusicVolume": "Music", ...}}; parents must come before their children.
    static std::shared_ptr<AudioMixer> FromJson(const nlohmann::json& document, std::string& error);

    const std::string& name() const { return mixerName; }
    const std::shared_ptr<AudioMixerGroup>& Master() const { return groups.front(); }
    // A new group under `parent` (nullptr: under Master); nullptr when the name is empty or taken.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string name,
                                              const std::shared_ptr<AudioMixerGroup>& parent = nullptr);
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view name) const;
    const std::vector<std::shared_ptr<AudioMixerGroup>>& Groups() const { return groups; }

    // Exposes the volume of a group under a parameter name; false when the group is unknown or the name taken.
    bool ExposeVolume(std::string parameter, std::string_view groupName);
    // Sets an exposed volume in decibels (clamped); false for an unknown parameter.
    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& decibels) const;
    // Puts an exposed volume back to the value it had when it was exposed.
    bool ClearFloat(std::string_view parameter);

private:
    struct Exposed {
        std::shared_ptr<AudioMixerGroup> group;
        float initialDecibels = 0.0f;
    };
    std::string mixerName;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups;  // Master first
    std::map<std::string, Exposed, std::less<>> exposed;
};

}  // namespace Korvel::Platform::Audio
