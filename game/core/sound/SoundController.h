#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/core/sound/GameSoundConfig.h"
#include "game/core/sound/SoundID.h"
#include "game/core/sound/SoundLoader.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/sound/SoundProcess.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Sound {
class SoundManager;
}

namespace Korvel::Hushling::Sound {

class GameEngineSoundSource;

// The game's sound service: plays by SoundID and hands out a GUID play handle at once, whatever happens later.
// The clip loads on demand (SoundLoader), plays through the sound library, and the handle reads as playing from
// Play until its play ends, it is stopped, its sound turns out to be missing, the library refuses or fails the
// play, or Release. Registered in the SharedContext by Init; the boot object calls Init once. Main thread only.
class SoundController final : public Engine::Component {
public:
    static SoundController* GetController();

    // Registers, reads the configuration (configFile, relative to the data folder) and sets up the library.
    void Init();
    // The same over a configuration built in code.
    void Init(std::shared_ptr<const GameSoundConfig> config);

    // A new GUID handle. With a source, the sound plays at it (3D unless the source is 2D).
    std::string Play(const SoundID* soundID, GameEngineSoundSource* source = nullptr);
    // A registered handle stops (at once, or fading out over fadingTime); it reads as not playing at once.
    void Stop(const std::string& handle, bool isFadeOut = false, float fadingTime = 0.0f);
    // Fades a started play; a loading one gets the multiplier in full when it starts.
    void FadeVolumn(const std::string& handle, float volumeMultiplier, float time);
    bool IsPlaying(const std::string& handle) const;

    // The sound library's operations.
    float GetVolume(const GameSoundGroupID* groupID) const;
    void SetVolume(const GameSoundGroupID* groupID, float volume);
    void StopAll();
    void Stop(const GameSoundTypeID* typeID, bool isFadeOut, float fadingTime);
    void Stop(const GameSoundGroupID* groupID, bool isFadeOut, float fadingTime);
    void Stop(int32_t playID, bool isFadeOut, float fadingTime);
    void FadeVolume(int32_t playID, float volumeMultiplier, float time);

    static const SoundID* GetSoundEnumFromString(std::string_view value) { return SoundID::FromString(value); }

    // Stops every handle, forgets them and unloads the clips; later plays load again. Stays registered.
    void Release();

    // Inspection.
    const std::shared_ptr<const GameSoundConfig>& Config() const { return soundConfig; }
    Korvel::Sound::SoundManager* Manager() const { return soundManager; }
    SoundLoader& Loader() { return soundLoader; }
    // The library's play id of a started handle; SoundProcess::kNotStarted otherwise.
    int32_t PlayIDOf(const std::string& handle) const;

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void OnDestroy() override;

private:
    Engine::Routine PlayRoutine(std::string handle, const SoundID* soundID, Engine::Ref<GameEngineSoundSource> source,
                                bool hasSource);
    void Forget(const std::string& handle);
    void OnSoundEnded(int32_t playID);

    std::string configFile = "sound-config.json";
    bool isInitialized = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
    std::shared_ptr<const GameSoundConfig> soundConfig;
    SoundLoader soundLoader;
    Korvel::Sound::SoundManager* soundManager = nullptr;
    std::unordered_map<std::string, SoundProcess> soundProcessByGuid;
    std::unordered_map<int32_t, std::string> soundProcessByPlayID;
};

}  // namespace Korvel::Hushling::Sound
