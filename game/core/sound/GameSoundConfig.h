#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/assets/AssetKey.h"
#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundID.h"
#include "game/core/sound/library/SoundConfig.h"

namespace Korvel::Platform::Audio {
class AudioMixer;
}

namespace Korvel::Hushling::Sound {

class GameEngineSoundType final : public Korvel::Sound::EngineSoundType {
public:
    const GameSoundTypeID* type = nullptr;
    const Korvel::Sound::IContainSoundTypeID* TypeIDContainer() const override { return type; }
};

class GameEngineSoundGroup final : public Korvel::Sound::EngineSoundGroup {
public:
    const GameSoundGroupID* groupID = nullptr;
    std::vector<GameEngineSoundType> types;

    const Korvel::Sound::IContainSoundGroupID* GroupIDContainer() const override { return groupID; }
    std::vector<const Korvel::Sound::SoundType*> Types() const override;
};

// One playable sound of the game: its clip, its type, whether it loops, its volume multiplier.
class GameEngineSoundReference final : public Korvel::Sound::EngineSoundReference {
public:
    const GameSoundTypeID* soundTypeID = nullptr;
    bool isLoop = false;

    const Korvel::Sound::IContainSoundTypeID* SoundTypeIDContainer() const override { return soundTypeID; }
    bool IsLoop() const { return isLoop; }
};

// Which clip asset a SoundID plays, with the settings of its sound reference.
struct AssetRefWithSoundID {
    const SoundID* id = nullptr;
    AssetManagement::AssetKey assetReference;  // the clip's catalogue address (or asset-reference id)
    const GameSoundTypeID* soundTypeID = nullptr;
    bool isLoop = false;
    float volumeMultiplier = 1.0f;
};

// The game's sound configuration: groups with their types, limits, pitch ranges and mixer groups, the mixer
// itself, and the sound list (one clip per SoundID). Read from data/sound-config.json:
//   {"mixer": {AudioMixer document},
//    "groups": [{"group_id": "BGM", "mixer_group": "Music",
//                "types": [{"type": "Music", "max_clip": 1, "max_clip_mode": 0, "min_pitch": 1, "max_pitch": 1,
//                           "mixer_group": "Music"}]}],
//    "sounds": [{"id": "BGM_MainGame_MainMenu", "clip": "sounds/bgm-main-menu", "type": "Music",
//                "is_loop": true, "volume_multiplier": 1}]}
// A bad group, type or sound (unknown id, duplicate, unsafe clip address, out-of-range value, unknown mixer
// group) is reported and skipped; the rest is kept.
class GameSoundConfig final : public Korvel::Sound::SoundConfig {
public:
    std::vector<GameEngineSoundGroup> groups;
    std::shared_ptr<Platform::Audio::AudioMixer> mixer;
    std::vector<AssetRefWithSoundID> soundReferenceList;

    std::vector<const Korvel::Sound::SoundGroup*> GetSoundGroups() const override;
    const GameEngineSoundType* FindType(const GameSoundTypeID* type) const;

    // nullptr when the text is no usable document; every skipped part adds a line to `problems`.
    static std::shared_ptr<GameSoundConfig> FromJson(std::string_view text, std::vector<std::string>& problems);
    // Reads a file (at most 1 MiB).
    static std::shared_ptr<GameSoundConfig> FromFile(const std::string& path, std::vector<std::string>& problems);
};

}  // namespace Korvel::Hushling::Sound
