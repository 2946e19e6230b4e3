/*
 * Plays sounds by SoundID and hands out a text handle at once, even while the clip is still
 * loading. Play enters the handle in soundProcessByGuid and starts PlayRoutine, which waits for
 * the loader, starts the sound and links its play id to the handle in soundProcessByPlayID. Calls
 * by handle look in the first table; the end event of the manager uses the second to find and drop
 * the handle. A handle counts as playing as long as it is in the first table. Init must come
 * before playing.
 */
#include "game/core/sound/SoundController.h"

#include "game/core/sound/GameEngineSoundSource.h"
#include "game/core/sound/library/EngineSoundPlayer.h"
#include "game/core/sound/library/SoundManager.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/audio/AudioEngine.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Runtime.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Sound::SoundController, "Korvel.Hushling.Sound.SoundController")

namespace Korvel::Hushling::Sound {

using ::Korvel::Sound::SoundManager;
using ::Korvel::Utilities::SharedContext;

SoundController* SoundController::GetController() {
    return SharedContext::Get<SoundController>();
}

void SoundController::Fields(Engine::FieldVisitor& v) {
    v("configFile", configFile);
}

void SoundController::Init() {
    if (isInitialized)
        return;
    std::vector<std::string> problems;
    std::string path = GetRuntime()->DataDirectory() + "/" + configFile;
    std::shared_ptr<const GameSoundConfig> config = GameSoundConfig::FromFile(path, problems);
    // Logged even when a configuration came back, since skipped parts do not make the rest
    // unusable.
    for (const auto& problem : problems)
        Engine::Log::Error("[SoundController] Init : " + path + ": " + problem);
    if (!config)
        config = std::make_shared<GameSoundConfig>();  // plays nothing, but every handle still works
    Init(std::move(config));
}

void SoundController::Init(std::shared_ptr<const GameSoundConfig> config) {
    if (isInitialized)
        return;
    // Later calls of either overload return at once, so the configuration of the first Init stays.
    isInitialized = true;
    registration = SharedContext::Register<SoundController>(this);
    soundProcessByGuid.clear();
    soundProcessByPlayID.clear();
    soundConfig = config ? std::move(config) : std::make_shared<GameSoundConfig>();
    Platform::Audio::AudioEngine::Of(*GetRuntime());  // installs the clip loader before any clip is asked for
    soundLoader.Init(soundConfig->soundReferenceList);
    soundManager = SoundManager::GetManager();
    soundManager->Init(std::make_unique<Korvel::Sound::EngineSoundPlayer>(*soundManager), soundConfig, nullptr);
    soundManager->SoundEnded.Subscribe(this, &SoundController::OnSoundEnded);
}

void SoundController::OnDestroy() {
    // soundManager is still null when Init never ran. Unsubscribing keeps the manager from calling
    // a destroyed controller.
    if (soundManager != nullptr)
        soundManager->SoundEnded.Unsubscribe(this, &SoundController::OnSoundEnded);
    registration.Release();
}

std::string SoundController::Play(const SoundID* soundID, GameEngineSoundSource* source) {
    std::string handle = Engine::NewGuid();
    // Entered before the routine starts: a cached sound plays (or is found missing) inside this call.
    soundProcessByGuid[handle] = SoundProcess{.ID = handle};
    // The last argument is needed because an empty Ref alone could not tell a play without a
    // source from one whose source was destroyed.
    Engine::Routine routine =
        PlayRoutine(handle, soundID, Engine::Ref<GameEngineSoundSource>(source), source != nullptr);
    // Hosted on this controller whichever runner starts it, so it never outlives the tables it writes.
    Engine::RoutineHandle started;
    if (auto* helper = Utilities::CoroutineHelper::Get())
        started = helper->Play(std::move(routine), this);
    else
        started = StartCoroutine(std::move(routine));
    // Looked up again because the routine may already have run to its end and forgotten the
    // handle. The entry stays when the routine is still waiting or its sound has begun.
    if (auto it = soundProcessByGuid.find(handle); it != soundProcessByGuid.end()) {
        if (started)
            it->second.SetSoundProcess(started, this);
        else if (!it->second.HasStarted())
            Forget(handle);  // the routine could not start (its host is shutting down), or it ended without a play
    }
    return handle;
}

Engine::Routine SoundController::PlayRoutine(std::string handle, const SoundID* soundID,
                                             Engine::Ref<GameEngineSoundSource> source, bool hasSource) {
    auto lookup = soundLoader.GetSound(soundID);
    Engine::WaitUntil loaded{[lookup] { return lookup.IsCompleted(); }};
    co_await loaded;
    std::shared_ptr<const GameEngineSoundReference> sound;
    // Result throws when loading failed; sound then stays null and the check below drops the
    // handle.
    try {
        sound = lookup.Result();
    } catch (const std::exception& e) {
        Engine::Log::Error("[SoundController] Play : " + std::string(soundID ? soundID->Value() : "(no id)") +
                           " could not be loaded: " + e.what());
    }
    auto process = soundProcessByGuid.find(handle);
    if (process == soundProcessByGuid.end())
        co_return;  // stopped or released meanwhile
    if (!sound || (hasSource && !source)) {
        Forget(handle);  // no sound, or its source went while it loaded: nothing will ever play
        co_return;
    }
    // The qualified call picks the library's play, which takes a loaded sound and returns a play
    // id; the source's own Play with a SoundID would ask for a new handle instead.
    int32_t playID = hasSource ? source->Korvel::Sound::SoundSource::Play(sound, sound->IsLoop())
                               : soundManager->Play(sound, sound->IsLoop(), 1.0f);
    // Found anew, because the play call may have led to changes in the table that invalidate the
    // iterator.
    process = soundProcessByGuid.find(handle);
    if (process == soundProcessByGuid.end())
        co_return;
    if (!SoundManager::IsPlayID(playID)) {
        Forget(handle);  // refused by its type's limit, or failed: it has ended before it began
        co_return;
    }
    process->second.SetSoundPlayID(playID);
    float volumn = 0.0f;
    // A fade asked for while the clip was loading had no play to act on, so its volume is applied
    // now, with a fade time of 0.
    if (process->second.TryGetFadeVolumn(volumn))
        soundManager->FadeVolume(playID, volumn, 0.0f);
    soundProcessByPlayID[playID] = handle;
}

// Removes the handle from both tables; the play id sits in the entry, so the second table is
// cleaned before the entry goes. An unknown handle is ignored, so a repeated call changes nothing.
void SoundController::Forget(const std::string& handle) {
    auto it = soundProcessByGuid.find(handle);
    if (it == soundProcessByGuid.end())
        return;
    if (it->second.HasStarted())
        soundProcessByPlayID.erase(it->second.PlayID);
    soundProcessByGuid.erase(it);
}

void SoundController::Stop(const std::string& handle, bool isFadeOut, float fadingTime) {
    auto it = soundProcessByGuid.find(handle);
    if (it == soundProcessByGuid.end())
        return;
    // Copied because Forget erases the entry. With a fade-out of 2 seconds IsPlaying is false at
    // once although the sound still fades; its later end event finds no handle and is ignored.
    SoundProcess process = it->second;
    Forget(handle);  // not playing from now on, also during a fade-out
    process.Stop([&](int32_t playID) {
        if (soundManager != nullptr)
            soundManager->Stop(playID, isFadeOut, fadingTime);
    });
}

void SoundController::FadeVolumn(const std::string& handle, float volumeMultiplier, float time) {
    auto it = soundProcessByGuid.find(handle);
    if (it == soundProcessByGuid.end())
        return;
    it->second.Fade(volumeMultiplier, [&](int32_t playID, float volumn) {
        if (soundManager != nullptr)
            soundManager->FadeVolume(playID, volumn, time);
    });
}

bool SoundController::IsPlaying(const std::string& handle) const {
    return !handle.empty() && soundProcessByGuid.contains(handle);
}

int32_t SoundController::PlayIDOf(const std::string& handle) const {
    auto it = soundProcessByGuid.find(handle);
    return it != soundProcessByGuid.end() ? it->second.PlayID : SoundProcess::kNotStarted;
}

float SoundController::GetVolume(const GameSoundGroupID* groupID) const {
    // Without a manager, before Init, the default volume is reported, and SetVolume drops its
    // value.
    return soundManager != nullptr ? soundManager->GetVolume(groupID) : SoundManager::defaultVolume;
}

void SoundController::SetVolume(const GameSoundGroupID* groupID, float volume) {
    if (soundManager != nullptr)
        soundManager->SetVolume(groupID, volume);
}

void SoundController::StopAll() {
    if (soundManager != nullptr)
        soundManager->StopAll();
}

void SoundController::Stop(const GameSoundTypeID* typeID, bool isFadeOut, float fadingTime) {
    // The cast selects the manager's overload for types. The handle tables are left alone here;
    // OnSoundEnded clears them when the manager reports an end.
    if (soundManager != nullptr)
        soundManager->Stop(static_cast<const Korvel::Sound::IContainSoundTypeID*>(typeID), isFadeOut, fadingTime);
}

void SoundController::Stop(const GameSoundGroupID* groupID, bool isFadeOut, float fadingTime) {
    if (soundManager != nullptr)
        soundManager->Stop(static_cast<const Korvel::Sound::IContainSoundGroupID*>(groupID), isFadeOut, fadingTime);
}

void SoundController::Stop(int32_t playID, bool isFadeOut, float fadingTime) {
    if (soundManager != nullptr)
        soundManager->Stop(playID, isFadeOut, fadingTime);
}

void SoundController::FadeVolume(int32_t playID, float volumeMultiplier, float time) {
    if (soundManager != nullptr)
        soundManager->FadeVolume(playID, volumeMultiplier, time);
}

void SoundController::OnSoundEnded(int32_t playID) {
    auto it = soundProcessByPlayID.find(playID);
    // Normal for a play id that Stop has already forgotten or that was started directly on the
    // manager.
    if (it == soundProcessByPlayID.end())
        return;
    // Copied, since erasing the entry destroys the text that the second erase needs.
    std::string handle = it->second;
    soundProcessByPlayID.erase(it);
    soundProcessByGuid.erase(handle);
}

void SoundController::Release() {
    // The loop runs over a copy and the tables are emptied first, so end events raised by the
    // stops find no entry and cannot disturb it.
    auto processes = soundProcessByGuid;
    soundProcessByGuid.clear();
    soundProcessByPlayID.clear();
    for (auto& [handle, process] : processes)
        process.Stop([&](int32_t playID) {
            if (soundManager != nullptr)
                soundManager->Stop(playID, false, 0.0f);
        });
    // Comes last, after the sounds that use the loaded clips were told to stop.
    soundLoader.ReleaseAllLoadedSound();
}

}  // namespace Korvel::Hushling::Sound
