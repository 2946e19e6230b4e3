#pragma once

#include <string>
#include <string_view>

#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundID.h"

namespace Korvel::Hushling::Sound {

class GameEngineSoundSource;

// What game code calls to play sounds: the registered SoundController's operations, or nothing (the empty
// handle, false) while none is registered. Main thread only.
class SoundPlayerHelper {
public:
    static std::string Play(const SoundID* soundID, GameEngineSoundSource* source = nullptr);
    // A name that is no SoundID plays nothing (its handle never reads as playing).
    static std::string Play(std::string_view soundName, GameEngineSoundSource* source);
    static void Stop(const std::string& handle, bool isFadeOut = false, float fadingTime = 0.0f);
    // Every play of every type of the group.
    static void Stop(const GameSoundGroupID* groupID, bool isFadeOut, float fadingTime);
    static bool IsPlaying(const std::string& handle);
};

}  // namespace Korvel::Hushling::Sound
