/*
 * Plays clips on AudioSource voices and keeps the records tying a play id to its voice,
 * multiplier, source and running fade. Play takes a voice from the player's own pool, PlayAt one
 * from the given source, and both go on to StartPlay, which sets up, records and watches the
 * voice. A play ends when the checker reports its voice silent or destroyed, or through StopNow;
 * in each case OnSoundEnded clears the records, gives the voice back and raises the ended event.
 * Fades run as routines on the checker.
 */
#include "game/core/sound/library/EngineSoundPlayer.h"

#include <stdexcept>

#include "game/core/sound/library/EngineAudioSourceEventChecker.h"
#include "game/core/sound/library/EngineSoundSource.h"
#include "game/core/sound/library/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace Korvel::Sound {

using Platform::Audio::AudioSource;

EngineSoundPlayer::EngineSoundPlayer(SoundManager& manager) : SoundPlayer(manager) {
    Engine::GameObject* object = Engine::GameObject::Create("EngineSoundPlayer");
    // The object carries the pooled voices and the fades, so it has to outlive scene changes.
    Engine::Object::DontDestroyOnLoad(object);
    auto* checker = object->AddComponent<EngineAudioSourceEventChecker>();
    checker->SetOwner(this);
    checker->SoundEnded.Subscribe(this, [this](AudioSource* voice) { OnVoiceEnded(voice); });
    checker->SoundLost.Subscribe(this, [this](Engine::ObjectId voice) { OnVoiceLost(voice); });
    eventCheckerObject = Engine::Ref<Engine::GameObject>(object);
    eventChecker = Engine::Ref<EngineAudioSourceEventChecker>(checker);
    checkerAlive = true;
}

EngineSoundPlayer::~EngineSoundPlayer() {
    // When the checker has gone first (the runtime shutting down) nothing of the scene is touched any more.
    if (!checkerAlive)
        return;
    if (EngineAudioSourceEventChecker* checker = eventChecker.Get()) {
        checker->SetOwner(nullptr);
        // Fade routines and the event handlers use this player through its pointer, so both are
        // cut off before its members go.
        checker->StopAllCoroutines();
        checker->SoundEnded.Unsubscribe(this);
        checker->SoundLost.Unsubscribe(this);
    }
    if (Engine::GameObject* object = eventCheckerObject.Get())
        Engine::Object::Destroy(object);
}

void EngineSoundPlayer::OnCheckerDestroyed() {
    checkerAlive = false;
    fadingRoutines.clear();  // they died with their host
}

// The flag is tested first, so once OnCheckerDestroyed has run the Ref is not consulted again.
EngineAudioSourceEventChecker* EngineSoundPlayer::Checker() const {
    return checkerAlive ? eventChecker.Get() : nullptr;
}

Engine::GameObject* EngineSoundPlayer::EventCheckerObject() const {
    return checkerAlive ? eventCheckerObject.Get() : nullptr;
}

// The returned reference points into the caller's shared sound, so it is valid only while the
// caller holds that. All the checks come before a voice is taken, so a refused play leaves no
// records behind.
const EngineSoundReference& EngineSoundPlayer::Playable(const std::shared_ptr<const SoundReference>& sound) const {
    const auto* engineSound = dynamic_cast<const EngineSoundReference*>(sound.get());
    if (engineSound == nullptr)
        throw std::invalid_argument("only engine sound references can be played");
    if (!engineSound->Clip())
        throw std::invalid_argument("the sound has no clip");
    if (Checker() == nullptr)
        throw std::logic_error("the sound player's object is gone");
    return *engineSound;
}

EngineSoundSource& EngineSoundPlayer::PlayableAt(SoundSource* source) {
    auto* engineSource = dynamic_cast<EngineSoundSource*>(source);
    if (engineSource == nullptr || engineSource->IsDestroyed())
        throw std::invalid_argument("sounds play only at a live engine sound source");
    return *engineSource;
}

// Runs the same checks as Play and PlayAt without starting anything; a bad sound or source shows
// up as the exception.
void EngineSoundPlayer::CheckPlayable(const std::shared_ptr<const SoundReference>& sound, SoundSource* source) const {
    Playable(sound);
    if (source != nullptr)
        PlayableAt(source);
}

// Reuses the voice that has waited longest, discarding pool entries whose voice was destroyed.
// When none is left, a new AudioSource is added to the checker's object.
AudioSource* EngineSoundPlayer::TakeVoice() {
    while (!engineSourcePool.empty()) {
        AudioSource* voice = engineSourcePool.front().Get();
        engineSourcePool.pop_front();
        if (voice != nullptr)
            return voice;
    }
    Engine::GameObject* object = EventCheckerObject();
    if (object == nullptr)
        throw std::logic_error("the sound player's object is gone");
    auto* voice = object->AddComponent<AudioSource>();
    voice->playOnAwake = false;
    return voice;
}

void EngineSoundPlayer::Play(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier,
                             int32_t playID) {
    const EngineSoundReference& playable = Playable(sound);
    StartPlay(TakeVoice(), playable, isLoop, volumeMultiplier, playID, nullptr);
}

void EngineSoundPlayer::PlayAt(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier,
                               int32_t playID, SoundSource* source) {
    const EngineSoundReference& playable = Playable(sound);
    EngineSoundSource& engineSource = PlayableAt(source);
    StartPlay(engineSource.GetAvailableEngineAudioSource(), playable, isLoop, volumeMultiplier, playID, &engineSource);
}

void EngineSoundPlayer::StartPlay(AudioSource* voice, const EngineSoundReference& sound, bool isLoop,
                                  float volumeMultiplier, int32_t playID, EngineSoundSource* source) {
    const IContainSoundTypeID* typeID = sound.SoundTypeIDContainer();
    const auto* type = dynamic_cast<const EngineSoundType*>(soundManager.GetSoundType(typeID));
    const auto* group = dynamic_cast<const EngineSoundGroup*>(soundManager.GetSoundGroup(typeID));
    const IContainSoundGroupID* groupID = group != nullptr ? group->GroupIDContainer() : nullptr;

    // A reused voice still carries the settings of its last play, so the group, clip, loop, pitch,
    // blend and volume are set each time, even to null or default values.
    voice->outputGroup = group != nullptr ? group->mixerGroup : nullptr;
    voice->SetClip(sound.Clip());
    voice->loop = isLoop;
    // Looked up again without the cast, so a type that is not an EngineSoundType still supplies
    // its pitch.
    const SoundType* anyType = soundManager.GetSoundType(typeID);
    voice->SetPitch(anyType != nullptr ? anyType->GetRandomPitch() : 1.0f);
    // 1 makes the voice fully positional at its source; 0 plays it flat.
    voice->SetSpatialBlend(source != nullptr ? 1.0f : 0.0f);
    voice->SetVolume(soundManager.GetVolume(groupID));
    if (source != nullptr) {
        voice->minDistance = source->MinDistance();
        voice->maxDistance = source->MaxDistance();
        voice->rolloffMode = source->RolloffMode();
    }
    // Comes after the group's assignment above, so a type's own mixer group wins over its group's.
    if (type != nullptr && type->mixerGroup)
        voice->outputGroup = type->mixerGroup;

    uint64_t key = KeyOf(voice->Id());
    // These records must exist before SetVolumeMultiplier runs, since it returns without effect
    // for a play id it cannot find.
    playingSoundByAudioSource[key] = PlayingInfo{playID, groupID, Engine::Ref<AudioSource>(voice)};
    voiceByPlayID[playID] = key;
    if (source != nullptr)
        playingSourceByPlayID[playID] = Engine::Ref<EngineSoundSource>(source);
    SetVolumeMultiplier(playID, volumeMultiplier);
    voice->Play();
    // Watched only after Play, because the checker treats a watched voice that is not playing as
    // ended.
    Checker()->Watch(voice);
}

AudioSource* EngineSoundPlayer::VoiceOf(int32_t playID) const {
    auto key = voiceByPlayID.find(playID);
    if (key == voiceByPlayID.end())
        return nullptr;
    auto info = playingSoundByAudioSource.find(key->second);
    return info != playingSoundByAudioSource.end() ? info->second.voice.Get() : nullptr;
}

float EngineSoundPlayer::VolumeMultiplierOf(int32_t playID) const {
    auto it = soundVolumeMultiplierByPlayID.find(playID);
    return it != soundVolumeMultiplierByPlayID.end() ? it->second : 1.0f;
}

void EngineSoundPlayer::SetVolumeMultiplier(int32_t playID, float multiplier) {
    auto key = voiceByPlayID.find(playID);
    if (key == voiceByPlayID.end())
        return;
    auto info = playingSoundByAudioSource.find(key->second);
    if (info == playingSoundByAudioSource.end())
        return;
    // The multiplier is stored apart from the group volume so that either can change alone. A
    // group volume of 0.5 with a multiplier of 0.8 sets the voice to 0.4; if the group later goes
    // to 1.0, OnVolumeChanged sets 0.8.
    soundVolumeMultiplierByPlayID[playID] = multiplier;
    if (AudioSource* voice = info->second.voice.Get())
        voice->SetVolume(soundManager.GetVolume(info->second.GroupID) * multiplier);
}

void EngineSoundPlayer::OnVolumeChanged() {
    for (auto& [key, info] : playingSoundByAudioSource)
        if (AudioSource* voice = info.voice.Get())
            voice->SetVolume(soundManager.GetVolume(info.GroupID) * VolumeMultiplierOf(info.PlayID));
}

void EngineSoundPlayer::Stop(int32_t playID, bool isFadeOut, float fadingTime) {
    if (!voiceByPlayID.contains(playID))
        return;
    // During a fade-out the play stays registered and its voice keeps running; StopNow ends it
    // from the callback. With a fadingTime of 0 the callback runs before this call returns.
    if (isFadeOut)
        FadeVolume(playID, 0.0f, fadingTime, [this, playID] { StopNow(playID); });
    else
        StopNow(playID);
}

void EngineSoundPlayer::StopNow(int32_t playID) {
    auto key = voiceByPlayID.find(playID);
    if (key == voiceByPlayID.end())
        return;
    auto info = playingSoundByAudioSource.find(key->second);
    // The voice may already be going with its source's object (a source stopping its plays as it is destroyed).
    Engine::Ref<AudioSource> voice = info != playingSoundByAudioSource.end() ? info->second.voice : nullptr;
    if (AudioSource* live = voice.Get())
        live->Stop();
    // Erases the record found above, which is why the voice was copied out first: Unwatch still
    // needs its id.
    OnSoundEnded(playID);
    if (EngineAudioSourceEventChecker* checker = Checker())
        checker->Unwatch(voice.Id());
}

void EngineSoundPlayer::FadeVolume(int32_t playID, float volumeMultiplier, float time, std::function<void()> callback) {
    // A play has at most one fade. The earlier one is stopped and its callback dropped, and the
    // new fade starts from the multiplier reached so far, so the volume does not jump.
    if (auto running = fadingRoutines.find(playID); running != fadingRoutines.end()) {
        Engine::RoutineHandle handle = running->second;
        fadingRoutines.erase(running);
        if (EngineAudioSourceEventChecker* checker = Checker())
            checker->StopCoroutine(handle);
    }
    EngineAudioSourceEventChecker* checker = Checker();
    // Covers a zero or negative time, which would otherwise never enter the fade loop, and a
    // checker that is gone and cannot host a routine.
    if (time <= 0.0f || checker == nullptr) {
        SetVolumeMultiplier(playID, volumeMultiplier);
        if (callback)
            callback();
        return;
    }
    Engine::RoutineHandle handle = checker->StartCoroutine(FadeRoutine(playID, volumeMultiplier, time, callback));
    if (handle)
        fadingRoutines[playID] = handle;
}

Engine::Routine EngineSoundPlayer::FadeRoutine(int32_t playID, float target, float time,
                                               std::function<void()> callback) {
    float start = VolumeMultiplierOf(playID);
    float elapsed = 0.0f;
    while (elapsed < time) {
        // Linear from start to target: from 1.0 to 0.0 over 2 seconds, 0.5 seconds in gives 1.0 -
        // 1.0 * 0.25 = 0.75.
        SetVolumeMultiplier(playID, start + (target - start) * (elapsed / time));
        co_await Engine::NextFrame{};
        elapsed += Engine::Time::DeltaTime();  // the frame just waited out
    }
    // The loop ends without a step at the full time, so the exact target is set here.
    SetVolumeMultiplier(playID, target);
    // Forgotten before the callback runs: the callback may end the play, whose end steps stop its fade.
    fadingRoutines.erase(playID);
    if (callback)
        callback();
}

// The common end of a play, whether stopped, finished or lost. A second call for the same id finds
// no voice and returns before the event, so the end is raised once per play.
void EngineSoundPlayer::OnSoundEnded(int32_t playID) {
    if (auto running = fadingRoutines.find(playID); running != fadingRoutines.end()) {
        Engine::RoutineHandle handle = running->second;
        fadingRoutines.erase(running);
        if (EngineAudioSourceEventChecker* checker = Checker())
            checker->StopCoroutine(handle);
    }
    soundVolumeMultiplierByPlayID.erase(playID);
    auto key = voiceByPlayID.find(playID);
    if (key == voiceByPlayID.end())
        return;
    auto info = playingSoundByAudioSource.find(key->second);
    Engine::Ref<AudioSource> voice = info != playingSoundByAudioSource.end() ? info->second.voice : nullptr;
    if (info != playingSoundByAudioSource.end())
        playingSoundByAudioSource.erase(info);
    voiceByPlayID.erase(key);
    // A voice goes back to where it came from: to its source if that still exists, or to the
    // player's pool. A destroyed voice goes to neither.
    if (auto source = playingSourceByPlayID.find(playID); source != playingSourceByPlayID.end()) {
        if (EngineSoundSource* owner = source->second.Get(); owner != nullptr && voice)
            owner->ReturnEngineAudioSource(voice.Get());
        playingSourceByPlayID.erase(source);
    } else if (voice) {
        engineSourcePool.push_back(voice);
    }
    // Raised last, so a handler that starts another sound finds this play's records gone and its
    // voice already available.
    RaiseSoundEnded(playID);
}

void EngineSoundPlayer::OnVoiceEnded(AudioSource* voice) {
    auto info = playingSoundByAudioSource.find(KeyOf(voice->Id()));
    // No record means the play has already been ended, for instance by a stop from another
    // handler.
    if (info != playingSoundByAudioSource.end())
        OnSoundEnded(info->second.PlayID);
}

void EngineSoundPlayer::OnVoiceLost(Engine::ObjectId voice) {
    // The voice went with its object while it played: the play is over, and its voice is not given back.
    auto info = playingSoundByAudioSource.find(KeyOf(voice));
    if (info != playingSoundByAudioSource.end())
        OnSoundEnded(info->second.PlayID);
}

}  // namespace Korvel::Sound
