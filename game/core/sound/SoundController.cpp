#include "game/core/sound/SoundController.h"

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Random.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Sound::SoundController, "Korvel.Hushling.Sound.SoundController")

namespace Korvel::Hushling::Sound {

using ::Korvel::Utilities::SharedContext;

void SoundController::Init() {
    if (isInitialized)
        return;
    isInitialized = true;
    SharedContext::Add<SoundController>(this);
}

void SoundController::OnDestroy() {
    if (isInitialized && SharedContext::Get<SoundController>() == this)
        SharedContext::Remove<SoundController>();
}

std::string SoundController::Play(const SoundID* id) {
    if (id == nullptr || id == &SoundID::None)
        return {};
    std::string handle = Engine::NewGuid();
    playing[handle] = id;
    return handle;
}

void SoundController::Stop(const std::string& handle) {
    playing.erase(handle);
}

bool SoundController::IsPlaying(const std::string& handle) const {
    return playing.contains(handle);
}

std::string SoundPlayerHelper::Play(const SoundID* id) {
    SoundController* controller = SharedContext::Get<SoundController>();
    return controller != nullptr ? controller->Play(id) : std::string{};
}

void SoundPlayerHelper::Stop(const std::string& handle) {
    if (SoundController* controller = SharedContext::Get<SoundController>())
        controller->Stop(handle);
}

bool SoundPlayerHelper::IsPlaying(const std::string& handle) {
    SoundController* controller = SharedContext::Get<SoundController>();
    return controller != nullptr && !handle.empty() && controller->IsPlaying(handle);
}

}  // namespace Korvel::Hushling::Sound
