/*
 * Turns the sound configuration text into a GameSoundConfig and collects a readable line for what
 * it has to leave out. FromFile loads the text and hands it to FromJson, which reads the mixer,
 * then the groups with their types, then the sounds; the order matters, since groups look up mixer
 * groups and sounds look up types. Each entry is first read into a plain data struct, then checked
 * and converted into pointers to the known ids. The pointer lists built for the sound library
 * refer into the configuration and own nothing.
 */
#include "game/core/sound/GameSoundConfig.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "game/core/utilities/json/JsonCodec.h"
#include "platform/assets/AddressRules.h"
#include "platform/audio/AudioMixer.h"

namespace Korvel::Hushling::Sound {

namespace {
// The limit is inclusive: 1048576 bytes are accepted, one more is refused before memory is
// reserved for the text.
constexpr std::streamoff maximumConfigBytes = 1024 * 1024;

// The raw fields of a type, with ids still as text and the mode as a number; ReadType checks them
// before they reach a GameEngineSoundType.
struct TypeData {
    std::string type;
    int32_t max_clip = 1;
    int32_t max_clip_mode = 0;
    float min_pitch = 1.0f;
    float max_pitch = 1.0f;
    std::string mixer_group;
    template <class V>
    void Members(V& v) {
        v("type", type);
        v("max_clip", max_clip);
        v("max_clip_mode", max_clip_mode);
        v("min_pitch", min_pitch);
        v("max_pitch", max_pitch);
        v("mixer_group", mixer_group);
    }
};

// The types array is not a member here: ReadGroups walks it separately, so that one bad type does
// not cost the whole group.
struct GroupData {
    std::string group_id;
    std::string mixer_group;
    template <class V>
    void Members(V& v) {
        v("group_id", group_id);
        v("mixer_group", mixer_group);
    }
};

struct SoundData {
    std::string id;
    std::string clip;
    std::string type;
    bool is_loop = false;
    float volume_multiplier = 1.0f;
    template <class V>
    void Members(V& v) {
        v("id", id);
        v("clip", clip);
        v("type", type);
        v("is_loop", is_loop);
        v("volume_multiplier", volume_multiplier);
    }
};

// An empty name is a valid choice of no group and adds no problem. An unknown name adds one but
// also yields nullptr, so the type or group that asked is kept.
std::shared_ptr<Platform::Audio::AudioMixerGroup> MixerGroup(const GameSoundConfig& config, const std::string& name,
                                                             const std::string& where,
                                                             std::vector<std::string>& problems) {
    if (name.empty())
        return nullptr;
    auto group = config.mixer ? config.mixer->FindGroup(name) : nullptr;
    if (!group)
        problems.push_back(where + ": no mixer group '" + name + "'; it plays to the master");
    return group;
}

// Fills `out` step by step, so on false it may be half filled and the caller has to drop it.
bool ReadType(const nlohmann::json& json, const GameSoundConfig& config, const std::string& where,
              GameEngineSoundType& out, std::vector<std::string>& problems) {
    TypeData data;
    std::string error;
    if (!Json::GameDataJson::TryRead(json, data, error)) {
        problems.push_back(where + ": " + error);
        return false;
    }
    out.type = GameSoundTypeID::FromString(data.type);
    if (out.type == nullptr) {
        problems.push_back(where + ": '" + data.type + "' is no sound type");
        return false;
    }
    // Checked before the cast below, which would turn other numbers into a MaxClipMode without
    // complaint.
    if (data.max_clip_mode < 0 || data.max_clip_mode > 2) {
        problems.push_back(where + ": max_clip_mode " + std::to_string(data.max_clip_mode) + " is not 0, 1 or 2");
        return false;
    }
    // The three comparisons together hold both ends inside -3..3: 0.9 to 1.1 passes, 1.2 to 1.0
    // does not. The condition is negated so that a NaN, for which comparisons are false, is
    // refused too.
    if (!(data.min_pitch >= -3.0f && data.max_pitch <= 3.0f && data.min_pitch <= data.max_pitch)) {
        problems.push_back(where + ": the pitch range must lie within -3..3 with min_pitch <= max_pitch");
        return false;
    }
    out.maxClip = data.max_clip;
    out.maxClipMode = static_cast<Korvel::Sound::MaxClipMode>(data.max_clip_mode);
    out.minPitch = data.min_pitch;
    out.maxPitch = data.max_pitch;
    out.mixerGroup = MixerGroup(config, data.mixer_group, where, problems);
    return true;
}

void ReadGroups(const nlohmann::json& groups, GameSoundConfig& config, std::vector<std::string>& problems) {
    // Ids are compared by address, as FromString gives pointers to the known members. seenTypes
    // spans all groups, so a type belongs to one group at most and FindType has a single answer.
    std::set<const GameSoundGroupID*> seenGroups;
    std::set<const GameSoundTypeID*> seenTypes;
    for (size_t i = 0; i < groups.size(); ++i) {
        std::string where = "groups[" + std::to_string(i) + "]";
        GroupData data;
        std::string error;
        if (!Json::GameDataJson::TryRead(groups[i], data, error)) {
            problems.push_back(where + ": " + error);
            continue;
        }
        GameEngineSoundGroup group;
        group.groupID = GameSoundGroupID::FromString(data.group_id);
        if (group.groupID == nullptr || !seenGroups.insert(group.groupID).second) {
            problems.push_back(where + ": '" + data.group_id + "' is no sound group or is configured twice");
            continue;
        }
        group.mixerGroup = MixerGroup(config, data.mixer_group, where, problems);
        auto types = groups[i].find("types");
        if (types != groups[i].end() && types->is_array()) {
            for (size_t t = 0; t < types->size(); ++t) {
                std::string typeWhere = where + ".types[" + std::to_string(t) + "]";
                GameEngineSoundType type;
                if (!ReadType((*types)[t], config, typeWhere, type, problems))
                    continue;
                // A type enters the set only after ReadType accepted it, so a faulty entry does
                // not block a later good one for the same type.
                if (!seenTypes.insert(type.type).second) {
                    problems.push_back(typeWhere + ": the type '" + std::string(type.type->Value()) +
                                       "' is configured twice");
                    continue;
                }
                group.types.push_back(std::move(type));
            }
        }
        // Kept even when no type survived; sounds that name the dropped types are then refused in
        // ReadSounds.
        config.groups.push_back(std::move(group));
    }
}

// Needs config.groups to be filled already, because FindType decides whether a type is usable. An
// entry is appended only after the last check.
void ReadSounds(const nlohmann::json& sounds, GameSoundConfig& config, std::vector<std::string>& problems) {
    std::set<const SoundID*> seen;
    for (size_t i = 0; i < sounds.size(); ++i) {
        std::string where = "sounds[" + std::to_string(i) + "]";
        SoundData data;
        std::string error;
        if (!Json::GameDataJson::TryRead(sounds[i], data, error)) {
            problems.push_back(where + ": " + error);
            continue;
        }
        AssetRefWithSoundID entry;
        entry.id = SoundID::FromString(data.id);
        // The insert comes last in the condition, so it runs only for a real id. From then on the
        // id counts as listed, also when a check below drops the entry.
        if (entry.id == nullptr || entry.id == &SoundID::None || !seen.insert(entry.id).second) {
            problems.push_back(where + ": '" + data.id + "' is no sound id, is None, or is listed twice");
            continue;
        }
        if (auto reason = Platform::Assets::AddressRules::Check(data.clip)) {
            problems.push_back(where + ": " + *reason);
            continue;
        }
        entry.soundTypeID = GameSoundTypeID::FromString(data.type);
        if (entry.soundTypeID == nullptr || config.FindType(entry.soundTypeID) == nullptr) {
            problems.push_back(where + ": '" + data.type + "' is no configured sound type");
            continue;
        }
        // Negated like the pitch test, to refuse NaN; 0 and 1 themselves are allowed.
        if (!(data.volume_multiplier >= 0.0f && data.volume_multiplier <= 1.0f)) {
            problems.push_back(where + ": volume_multiplier must lie within 0..1");
            continue;
        }
        entry.assetReference = AssetManagement::AssetKey(data.clip);
        entry.isLoop = data.is_loop;
        entry.volumeMultiplier = data.volume_multiplier;
        config.soundReferenceList.push_back(std::move(entry));
    }
}
}  // namespace

std::vector<const Korvel::Sound::SoundType*> GameEngineSoundGroup::Types() const {
    std::vector<const Korvel::Sound::SoundType*> out;
    out.reserve(types.size());
    // Taken by reference, since the address of a loop copy would dangle. The pointers stay good
    // only while the types vector is not changed.
    for (const auto& type : types)
        out.push_back(&type);
    return out;
}

std::vector<const Korvel::Sound::SoundGroup*> GameSoundConfig::GetSoundGroups() const {
    std::vector<const Korvel::Sound::SoundGroup*> out;
    out.reserve(groups.size());
    for (const auto& group : groups)
        out.push_back(&group);
    return out;
}

const GameEngineSoundType* GameSoundConfig::FindType(const GameSoundTypeID* type) const {
    for (const auto& group : groups)
        for (const auto& candidate : group.types)
            if (candidate.type == type)
                return &candidate;
    return nullptr;
}

std::shared_ptr<GameSoundConfig> GameSoundConfig::FromJson(std::string_view text, std::vector<std::string>& problems) {
    // The last argument turns parse exceptions off; bad text gives a discarded value, tested next.
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        problems.push_back("the sound configuration is not a JSON object");
        return nullptr;
    }
    auto config = std::make_shared<GameSoundConfig>();
    if (auto mixer = document.find("mixer"); mixer != document.end()) {
        std::string error;
        config->mixer = Platform::Audio::AudioMixer::FromJson(*mixer, error);
        if (!config->mixer)
            problems.push_back("mixer: " + error);
    }
    // A missing and an unreadable mixer both end here, so later code can rely on a mixer in a
    // returned configuration.
    if (!config->mixer)
        config->mixer = std::make_shared<Platform::Audio::AudioMixer>("Mixer");
    if (auto groups = document.find("groups"); groups != document.end() && groups->is_array())
        ReadGroups(*groups, *config, problems);
    else
        problems.push_back("groups: missing or not an array");
    if (auto sounds = document.find("sounds"); sounds != document.end() && sounds->is_array())
        ReadSounds(*sounds, *config, problems);
    else
        problems.push_back("sounds: missing or not an array");
    return config;
}

std::shared_ptr<GameSoundConfig> GameSoundConfig::FromFile(const std::string& path,
                                                           std::vector<std::string>& problems) {
    // Opened at the end so that tellg gives the size; seekg goes back to the start before reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        problems.push_back(path + " cannot be read");
        return nullptr;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || size > maximumConfigBytes) {
        problems.push_back(path + (size < 0 ? " cannot be read" : " is larger than 1 MiB"));
        return nullptr;
    }
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    // An empty file skips the read, and FromJson then reports that the text is not a JSON object.
    if (size > 0 && !in.read(text.data(), size)) {
        problems.push_back(path + " cannot be read");
        return nullptr;
    }
    return FromJson(text, problems);
}

}  // namespace Korvel::Hushling::Sound
