/*
 * Routes a stop or a fade by whether the play has received its library id yet.
 */
#include "game/core/sound/SoundProcess.h"

#include "platform/engine/Component.h"

namespace Korvel::Hushling::Sound {

void SoundProcess::Stop(const std::function<void(int32_t)>& stopAction) {
    if (HasStarted()) {
        stopAction(PlayID);
        return;
    }
    // The host is held by a Ref, so a destroyed component is skipped here.
    if (Engine::Component* host = routineHost.Get())
        host->StopCoroutine(PlayCoroutine);
    PlayCoroutine = {};
}

void SoundProcess::Fade(float volumn, const std::function<void(int32_t, float)>& fadeAction) {
    if (HasStarted())
        fadeAction(PlayID, volumn);
    else
        Volumn = volumn;
}

void SoundProcess::SetSoundProcess(Engine::RoutineHandle routine, Engine::Component* host) {
    PlayCoroutine = routine;
    routineHost = Engine::Ref<Engine::Component>(host);
}

// Writes the stored value even when it returns false, so callers must check the result before
// using it.
bool SoundProcess::TryGetFadeVolumn(float& volumn) const {
    volumn = Volumn;
    return Volumn != -1.0f;
}

}  // namespace Korvel::Hushling::Sound
