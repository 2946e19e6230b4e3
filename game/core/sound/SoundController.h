#pragma once

#include <map>
#include <string>

#include "game/core/sound/SoundID.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::Sound {

// The game's sound layer: plays by SoundID and hands out GUID play handles. This first form keeps the handles
// and their play state without a mixer behind it (a handle plays until stopped); the sound issue puts the sound
// library under it.
class SoundController final : public Engine::Component {
public:
    // Registers in the service registry.
    void Init();
    // A new GUID handle, or "" for an unknown or None id.
    std::string Play(const SoundID* id);
    void Stop(const std::string& handle);
    bool IsPlaying(const std::string& handle) const;

protected:
    void OnDestroy() override;

private:
    bool isInitialized = false;
    std::map<std::string, const SoundID*> playing;
};

// Static entry points of the sound layer, over the registered SoundController.
class SoundPlayerHelper {
public:
    static std::string Play(const SoundID* id);
    static void Stop(const std::string& handle);
    static bool IsPlaying(const std::string& handle);
};

}  // namespace Korvel::Hushling::Sound
