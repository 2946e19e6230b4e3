/*
 * Starts sounds at this object by id or by name and keeps the returned handle, which later serves
 * to stop the play or to ask whether it still sounds. The id-based calls and the enable hook meet
 * in InternalPlay, where muting and waiting are decided; PlayByName checks muting itself and goes
 * to the helper directly.
 */
#include "game/core/sound/GameEngineSoundSource.h"

#include "game/core/sound/SoundPlayerHelper.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Sound::GameEngineSoundSource,
                            "Korvel.Hushling.Sound.GameEngineSoundSource")

namespace Korvel::Hushling::Sound {

void GameEngineSoundSource::Fields(Engine::FieldVisitor& v) {
    EngineSoundSource::Fields(v);
    v("selectedSoundID", selectedSoundID);
    v("mute", mute);
    v("playOnEnable", playOnEnable);
}

void GameEngineSoundSource::OnEnable() {
    if (playOnEnable)
        InternalPlay(SelectedSoundID(), false);
}

std::string GameEngineSoundSource::Play() {
    return InternalPlay(SelectedSoundID(), false);
}

std::string GameEngineSoundSource::Play(const SoundID* soundID) {
    return InternalPlay(soundID, false);
}

std::string GameEngineSoundSource::AvailablePlay() {
    return InternalPlay(SelectedSoundID(), true);
}

std::string GameEngineSoundSource::AvailablePlay(const SoundID* soundID) {
    return InternalPlay(soundID, true);
}

std::string GameEngineSoundSource::InternalPlay(const SoundID* soundID, bool isWaitPlayingSoundEnd) {
    // Both refusals leave playSoundID as it was, so Stop still has the handle of a sound started
    // before the source was muted.
    if (mute || (isWaitPlayingSoundEnd && SoundPlayerHelper::IsPlaying(playSoundID)))
        return {};
    playSoundID = SoundPlayerHelper::Play(soundID, this);
    return playSoundID;
}

void GameEngineSoundSource::PlayByName(std::string_view soundName) {
    if (mute)
        return;
    // Checked here so that a wrong name is logged with the object it sits on, and the handle of
    // the earlier play survives.
    if (SoundID::FromString(soundName) == nullptr) {
        Engine::Log::Error("Cannot found : " + std::string(soundName) + " at " + gameObject()->name());
        return;
    }
    playSoundID = SoundPlayerHelper::Play(soundName, this);
}

void GameEngineSoundSource::Stop() {
    SoundPlayerHelper::Stop(playSoundID, false, 1.0f);
}

}  // namespace Korvel::Hushling::Sound
