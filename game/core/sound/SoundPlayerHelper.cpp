/*
 * Forwards static calls to the current SoundController. The controller is looked up again on each
 * call and not kept, so calls made before one is registered or after it has gone do nothing.
 */
#include "game/core/sound/SoundPlayerHelper.h"

#include "game/core/sound/SoundController.h"

namespace Korvel::Hushling::Sound {

std::string SoundPlayerHelper::Play(const SoundID* soundID, GameEngineSoundSource* source) {
    SoundController* controller = SoundController::GetController();
    // Without a controller the handle is empty, and passing it back to Stop or IsPlaying later is
    // harmless only in the sense that no play was ever recorded under it.
    return controller != nullptr ? controller->Play(soundID, source) : std::string();
}

std::string SoundPlayerHelper::Play(std::string_view soundName, GameEngineSoundSource* source) {
    SoundController* controller = SoundController::GetController();
    return controller != nullptr ? controller->Play(SoundID::FromString(soundName), source) : std::string();
}

void SoundPlayerHelper::Stop(const std::string& handle, bool isFadeOut, float fadingTime) {
    if (SoundController* controller = SoundController::GetController())
        controller->Stop(handle, isFadeOut, fadingTime);
}

void SoundPlayerHelper::Stop(const GameSoundGroupID* groupID, bool isFadeOut, float fadingTime) {
    if (SoundController* controller = SoundController::GetController())
        controller->Stop(groupID, isFadeOut, fadingTime);
}

bool SoundPlayerHelper::IsPlaying(const std::string& handle) {
    SoundController* controller = SoundController::GetController();
    return controller != nullptr && controller->IsPlaying(handle);
}

}  // namespace Korvel::Hushling::Sound
