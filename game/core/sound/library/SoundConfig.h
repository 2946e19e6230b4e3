#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Korvel::Platform::Audio {
class AudioClip;
class AudioMixerGroup;
}  // namespace Korvel::Platform::Audio

namespace Korvel::Sound {

// A group id object (a volume channel such as music). Ids are compared as objects: one instance per id.
class IContainSoundGroupID {
public:
    virtual std::string_view GetGroupID() const = 0;

protected:
    ~IContainSoundGroupID() = default;
};

// A type id object (a kind of sound with its own limit). One instance per id.
class IContainSoundTypeID {
public:
    virtual std::string_view GetSoundTypeID() const = 0;

protected:
    ~IContainSoundTypeID() = default;
};

// What a type does when it already plays as many sounds as it may and another one is asked for.
enum class MaxClipMode : int32_t { StopOldest = 0, StopLatest = 1, DontPlay = 2 };

// A kind of sound: its limit of simultaneous plays and its pitch range.
class SoundType {
public:
    virtual ~SoundType() = default;
    virtual const IContainSoundTypeID* TypeIDContainer() const = 0;

    int32_t maxClip = 1;
    MaxClipMode maxClipMode = MaxClipMode::StopOldest;
    float maxPitch = 1.0f;
    float minPitch = 1.0f;

    // At least one play is always allowed.
    int32_t MaxClips() const { return maxClip > 1 ? maxClip : 1; }
    // 1 when the range is (0, 0) or (1, 1); else uniformly random in [minPitch, maxPitch] from the runtime's
    // random source.
    float GetRandomPitch() const;
};

// A type on the engine's mixer: an optional mixer group that overrides its group's.
class EngineSoundType : public SoundType {
public:
    std::shared_ptr<Platform::Audio::AudioMixerGroup> mixerGroup;
};

// A volume channel and the types in it.
class SoundGroup {
public:
    virtual ~SoundGroup() = default;
    virtual const IContainSoundGroupID* GroupIDContainer() const = 0;
    virtual std::vector<const SoundType*> Types() const = 0;
};

class EngineSoundGroup : public SoundGroup {
public:
    std::shared_ptr<Platform::Audio::AudioMixerGroup> mixerGroup;
};

// One playable sound: its type and a volume multiplier.
class SoundReference {
public:
    virtual ~SoundReference() = default;
    virtual const IContainSoundTypeID* SoundTypeIDContainer() const = 0;
    float volumeMultiplier = 1.0f;
};

// A sound with its clip, for the engine's voices.
class EngineSoundReference : public SoundReference {
public:
    const std::shared_ptr<const Platform::Audio::AudioClip>& Clip() const { return clip; }
    void SetClip(std::shared_ptr<const Platform::Audio::AudioClip> value) { clip = std::move(value); }

private:
    std::shared_ptr<const Platform::Audio::AudioClip> clip;
};

// The configuration: its groups (which own their types).
class SoundConfig {
public:
    virtual ~SoundConfig() = default;
    virtual std::vector<const SoundGroup*> GetSoundGroups() const = 0;
};

}  // namespace Korvel::Sound
