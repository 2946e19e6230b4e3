/*
 * Plays sounds from a list through a sound source, as a coroutine that picks an entry, plays it,
 * waits until its handle stops sounding and then decides whether to go on. Start finds the source
 * and may begin at once; Play and Stop switch the playing flag, and Activate rewinds and launches
 * a fresh routine. The list position and the repeat count live in the component, so only one
 * routine may run at a time.
 */
#include "game/core/sound/GameEngineSoundSourceAddOn.h"

#include "game/core/sound/GameEngineSoundSource.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Sound::GameEngineSoundSourceAddOn,
                            "Korvel.Hushling.Sound.GameEngineSoundSourceAddOn")

namespace Korvel::Hushling::Sound {

void GameEngineSoundSourceAddOn::Fields(Engine::FieldVisitor& v) {
    v("soundSource", soundSource);
    v("selectMode", selectMode);
    v("soundList", soundList);
    v("option", option);
    v("preStartDelayDuration", preStartDelayDuration);
    v("minDelayDuration", minDelayDuration);
    v("maxDelayDuration", maxDelayDuration);
    v("repeatAmount", repeatAmount);
    v("playOnStart", playOnStart);
}

void GameEngineSoundSourceAddOn::Start() {
    if (!soundSource)
        soundSource = Engine::Ref<GameEngineSoundSource>(GetComponent<GameEngineSoundSource>());
    // Play called before Start, or with no source found, leaves isPlaying false and starts
    // nothing.
    isInitialized = static_cast<bool>(soundSource);
    isPlaying = isInitialized && playOnStart;
    Activate();
}

void GameEngineSoundSourceAddOn::Activate() {
    if (!isPlaying)
        return;
    soundIndex = 0;
    currentRepeatAmount = 0;
    // The old routine must end before the new one starts, or both would advance soundIndex and
    // currentRepeatAmount.
    StopRoutine();
    if (auto* helper = Utilities::CoroutineHelper::Get())
        playProcess = helper->Play(PlayRoutine(), this);
    else
        playProcess = StartCoroutine(PlayRoutine());
}

void GameEngineSoundSourceAddOn::Play() {
    isPlaying = isInitialized;
    Activate();
}

void GameEngineSoundSourceAddOn::Stop() {
    isPlaying = false;
    StopRoutine();
    if (GameEngineSoundSource* source = soundSource.Get())
        source->Stop();
}

void GameEngineSoundSourceAddOn::StopRoutine() {
    if (playProcess)
        StopCoroutine(playProcess);
    playProcess = {};
}

float GameEngineSoundSourceAddOn::RandomDelay() const {
    return Engine::Random::Range(minDelayDuration, maxDelayDuration);
}

const SoundID* GameEngineSoundSourceAddOn::ChooseSound() {
    if (soundList.empty())
        return nullptr;  // nothing to choose, and the index stays where it is
    auto count = static_cast<int32_t>(soundList.size());
    int32_t index;
    if (selectMode == PlaylistMode::Random) {
        index = Engine::Random::Range(0, count);
    } else {
        // An unchanged list of 3 runs 0, 1, 2, 0. The remainder also covers a list shortened
        // meanwhile: with soundIndex 4 and 3 entries left, entry 1 plays and 2 is stored.
        index = soundIndex % count;
        soundIndex = (index + 1) % count;
    }
    return SoundID::FromString(soundList[static_cast<size_t>(index)]);
}

// Asked after a cycle has run: with repeatAmount 3 the tests are 1 < 3, 2 < 3 and 3 < 3, so three
// cycles run, and one runs even with 0. PlayRepeat wins when both flags are set; with neither, the
// routine ends after one cycle.
bool GameEngineSoundSourceAddOn::PassesRepeatTest() {
    if (HaveOption(PlayRepeat))
        return true;
    if (HaveOption(PlaySpecificAmount))
        return ++currentRepeatAmount < repeatAmount;
    return false;
}

Engine::Routine GameEngineSoundSourceAddOn::PlayRoutine() {
    if (!isPlaying)
        co_return;
    if (HaveOption(PreStartDelay))
        co_await Engine::WaitForSeconds{preStartDelayDuration};
    while (true) {
        int cycleFrame = Engine::Time::FrameCount();
        if (HaveOption(DelayBeforePlay))
            co_await Engine::WaitForSeconds{RandomDelay()};
        // Fetched again in each cycle, after the delay, because the source may have been destroyed
        // during a wait.
        GameEngineSoundSource* source = soundSource.Get();
        std::string handle = source != nullptr ? source->Play(ChooseSound()) : std::string();
        // The handle is copied into the test, so another sound started on the same source does not
        // prolong this wait.
        Engine::WaitWhile sounding{[handle] { return SoundPlayerHelper::IsPlaying(handle); }};
        co_await sounding;
        if (HaveOption(DelayAfterPlay))
            co_await Engine::WaitForSeconds{RandomDelay()};
        // A cycle in which nothing waited (a muted source, an id without a clip) still takes a frame, or a
        // repeating playlist would spin on the main thread.
        if (Engine::Time::FrameCount() == cycleFrame)
            co_await Engine::NextFrame{};
        if (!PassesRepeatTest())
            co_return;
    }
}

}  // namespace Korvel::Hushling::Sound
