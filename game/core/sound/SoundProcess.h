#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Engine {
class Component;
}

namespace Korvel::Hushling::Sound {

// The bookkeeping of one GUID play handle: the routine that loads and starts it, then the library's play id.
struct SoundProcess {
    static constexpr int32_t kNotStarted = std::numeric_limits<int32_t>::min();

    std::string ID;
    Engine::RoutineHandle PlayCoroutine;
    Engine::Ref<Engine::Component> routineHost;
    int32_t PlayID = kNotStarted;
    // A volume multiplier to apply when the play starts; -1 means none.
    float Volumn = -1.0f;

    bool HasStarted() const { return PlayID != kNotStarted; }
    // A started play goes to `stopAction`; a loading one has its routine stopped, so nothing will play.
    void Stop(const std::function<void(int32_t)>& stopAction);
    // A started play goes to `fadeAction`; a loading one keeps the multiplier for its start.
    void Fade(float volumn, const std::function<void(int32_t, float)>& fadeAction);
    void SetSoundProcess(Engine::RoutineHandle routine, Engine::Component* host);
    void SetSoundPlayID(int32_t playID) { PlayID = playID; }
    bool TryGetFadeVolumn(float& volumn) const;
};

}  // namespace Korvel::Hushling::Sound
