#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/sound/SoundID.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Sound {

class GameEngineSoundSource;

// Drives a sound source through a playlist (ambient stage sounds): an optional pre-start delay, then cycles of
// [random delay] play-and-wait-for-the-end [random delay], repeated as the options say. Every cycle takes at
// least one frame, even when nothing sounds (a muted source, an empty list). The routine runs on the shared
// routine runner but is hosted here, so it ends with this component. Main thread only.
class GameEngineSoundSourceAddOn final : public Engine::Component {
public:
    enum class PlaylistMode : int32_t { Order = 0, Random = 1 };
    enum Option : int32_t {
        PreStartDelay = 1,
        DelayBeforePlay = 2,
        DelayAfterPlay = 4,
        PlaySpecificAmount = 8,
        PlayRepeat = 16,
    };

    // When not set, the GameEngineSoundSource on the same object.
    Engine::Ref<GameEngineSoundSource> soundSource;
    PlaylistMode selectMode = PlaylistMode::Order;
    std::vector<std::string> soundList;  // SoundID names; a name that is no SoundID plays nothing
    int32_t option = 0;
    float preStartDelayDuration = 0.0f;
    float minDelayDuration = 0.0f;
    float maxDelayDuration = 0.0f;
    int32_t repeatAmount = 0;
    bool playOnStart = false;

    void Play();
    void Stop();
    // (Re)starts the playlist from its first entry, while playing.
    void Activate();
    bool HaveOption(Option flag) const { return (option & flag) != 0; }
    bool IsPlaying() const { return isPlaying; }

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Start() override;

private:
    Engine::Routine PlayRoutine();
    const SoundID* ChooseSound();
    bool PassesRepeatTest();
    float RandomDelay() const;
    void StopRoutine();

    Engine::RoutineHandle playProcess;
    bool isInitialized = false;
    bool isPlaying = false;
    int32_t soundIndex = 0;
    int32_t currentRepeatAmount = 0;
};

}  // namespace Korvel::Hushling::Sound
