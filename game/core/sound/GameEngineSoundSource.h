#pragma once

#include <string>
#include <string_view>

#include "game/core/sound/SoundID.h"
#include "game/core/sound/library/EngineSoundSource.h"

namespace Korvel::Hushling::Sound {

// A scene object's sound source for SoundIDs: plays through SoundPlayerHelper at this source (3D unless set 2D)
// and remembers the handle of its latest play. A muted source plays nothing and returns the empty handle.
class GameEngineSoundSource : public Korvel::Sound::EngineSoundSource {
public:
    // The SoundID Play() plays, by its name (what data stores); a name that is no SoundID plays nothing.
    std::string selectedSoundID{SoundID::None.Value()};
    bool mute = false;
    bool playOnEnable = false;

    using Korvel::Sound::SoundSource::Play;
    using Korvel::Sound::SoundSource::Stop;

    // Plays the selected or the given id, forgetting the handle of an earlier play.
    std::string Play();
    std::string Play(const SoundID* soundID);
    // The same, but only when the latest play has ended; else the empty handle and nothing starts.
    std::string AvailablePlay();
    std::string AvailablePlay(const SoundID* soundID);
    // By the id's name; an unknown name is reported and plays nothing.
    void PlayByName(std::string_view soundName);
    // Stops the latest play (no fade).
    void Stop();
    void SetSound(const SoundID* soundID) { selectedSoundID = soundID != nullptr ? soundID->Value() : ""; }
    const SoundID* SelectedSoundID() const { return SoundID::FromString(selectedSoundID); }
    const std::string& PlaySoundID() const { return playSoundID; }

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
    std::string InternalPlay(const SoundID* soundID, bool isWaitPlayingSoundEnd);

private:
    std::string playSoundID;
};

}  // namespace Korvel::Hushling::Sound
