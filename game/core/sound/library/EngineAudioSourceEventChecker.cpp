#include "game/core/sound/library/EngineAudioSourceEventChecker.h"

#include "game/core/sound/library/EngineSoundPlayer.h"
#include "platform/engine/Log.h"

namespace Korvel::Sound {

void EngineAudioSourceEventChecker::Watch(Platform::Audio::AudioSource* voice) {
    sources.emplace_back(voice);
}

void EngineAudioSourceEventChecker::Unwatch(Engine::ObjectId voice) {
    for (size_t i = sources.size(); i-- > 0;) {
        if (sources[i].Id() == voice) {
            sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void EngineAudioSourceEventChecker::Update() {
    // From the last entry to the first, so removals leave the entries still to visit in place; handlers may
    // stop other plays (and so unwatch other voices), which is why the index is checked again every turn.
    for (size_t i = sources.size(); i-- > 0;) {
        if (i >= sources.size())
            continue;
        Engine::Ref<Platform::Audio::AudioSource> voice = sources[i];
        if (!voice) {
            sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
            Engine::Log::Warning("Sound in sources is null, this should be handled");
            SoundLost.Invoke(voice.Id());
        } else if (!voice->isPlaying()) {
            sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
            SoundEnded.Invoke(voice.Get());
        }
    }
}

void EngineAudioSourceEventChecker::OnDestroy() {
    if (player != nullptr)
        player->OnCheckerDestroyed();
    player = nullptr;
}

}  // namespace Korvel::Sound
