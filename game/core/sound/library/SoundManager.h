#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/sound/library/SoundConfig.h"
#include "platform/engine/Event.h"

namespace Korvel::Sound {

class SoundPlayer;
class SoundSource;

// The sound library's centre, one per run (GetManager makes and registers it on first use; it lives as long as
// its runtime): the configuration, the group volumes, the plays per type and each type's limit of simultaneous
// plays. It hands out play ids counting up from 0; a play refused by a DontPlay limit gives kRefusedPlayID and a
// play that failed gives kFailedPlayID, neither of which is ever a real id. Main thread only.
class SoundManager {
public:
    static constexpr float defaultVolume = 1.0f;
    static constexpr int32_t kRefusedPlayID = std::numeric_limits<int32_t>::min();
    static constexpr int32_t kFailedPlayID = -1;
    static bool IsPlayID(int32_t playID) { return playID >= 0; }

    // A sound by path for SoundSource::Play(path); may be empty.
    using LoadSoundAsset = std::function<std::shared_ptr<const SoundReference>(const std::string&)>;

    SoundManager() = default;
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The registered manager of the current runtime, made and registered when there is none.
    static SoundManager* GetManager();

    Engine::Event<> VolumeChanged;
    Engine::Event<int32_t> SoundEnded;

    // Takes the player (replacing and stopping any earlier one), the configuration and the loader, and builds
    // the lookups. Plays of the earlier configuration are forgotten.
    void Init(std::unique_ptr<SoundPlayer> player, std::shared_ptr<const SoundConfig> config,
              LoadSoundAsset loadSoundAsset);

    // Group volumes, 0..1 linear, 1 until set. Setting the value in force raises nothing.
    void SetVolume(const IContainSoundGroupID* groupID, float volume);
    float GetVolume(const IContainSoundGroupID* groupID) const;

    const SoundType* GetSoundType(const IContainSoundTypeID* typeID) const;
    const SoundGroup* GetSoundGroup(const IContainSoundTypeID* typeID) const;

    // A 2D play, or a play at `source`; the play id. Errors (no sound, an unconfigured type, no player, a sound
    // the player cannot play) are logged and give kFailedPlayID; a refusal by the type's limit gives
    // kRefusedPlayID.
    int32_t Play(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier = 1.0f);
    int32_t PlayAt(const std::shared_ptr<const SoundReference>& sound, bool isLoop, SoundSource* source,
                   float volumeMultiplier = 1.0f);

    // Stops one play (guarded), every play of a type, of each type of a group, or of every type.
    void Stop(int32_t playID, bool isFadeOut = false, float fadingTime = 0.0f);
    void Stop(const IContainSoundTypeID* typeID, bool isFadeOut = false, float fadingTime = 0.0f);
    void Stop(const IContainSoundGroupID* groupID, bool isFadeOut = false, float fadingTime = 0.0f);
    void StopAll();

    // Fades a play's volume multiplier to `volumeMultiplier` over `time` seconds (at once for 0), then calls back.
    void FadeVolume(int32_t playID, float volumeMultiplier, float time, std::function<void()> callback = {});

    const std::shared_ptr<const SoundConfig>& Config() const { return config; }
    const LoadSoundAsset& SoundAssetLoader() const { return loadSoundAsset; }
    SoundPlayer* Player() const { return player.get(); }
    // The plays of a type in the order they started (empty for an unconfigured type).
    const std::vector<int32_t>& PlayingIDs(const IContainSoundTypeID* typeID) const;
    bool IsCounted(int32_t playID) const { return playingTypeIDByPlayID.contains(playID); }
    int32_t NextPlayID() const { return nextPlayID; }

private:
    void InitLookup();
    int32_t InternalPlay(const std::shared_ptr<const SoundReference>& sound, bool isLoop, SoundSource* source,
                         float volumeMultiplier);
    void MakeRoom(std::vector<int32_t>& plays, const SoundType& type, bool& refused);
    void OnSoundEnded(int32_t playID);

    std::shared_ptr<const SoundConfig> config;
    LoadSoundAsset loadSoundAsset;
    std::map<const IContainSoundGroupID*, float> groupVolumeByGroupID;
    std::map<const IContainSoundGroupID*, const SoundGroup*> groupByGroupID;
    std::map<const IContainSoundTypeID*, const SoundType*> typeByTypeID;
    std::map<const IContainSoundTypeID*, const SoundGroup*> groupByTypeID;
    std::map<const IContainSoundTypeID*, std::vector<int32_t>> playingIDsByTypeID;
    std::map<int32_t, const IContainSoundTypeID*> playingTypeIDByPlayID;
    std::unique_ptr<SoundPlayer> player;
    int32_t nextPlayID = 0;
};

}  // namespace Korvel::Sound
