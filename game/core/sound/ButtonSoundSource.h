#pragma once

#include "game/core/sound/GameEngineSoundSource.h"

namespace Korvel::Hushling::Sound {

// The click of a pressed control: the UI calls OnPointerClick when the pointer clicks this object.
class ButtonSoundSource final : public GameEngineSoundSource {
public:
    void OnPointerClick() { Play(&SoundID::SFX_UIButtonClick); }
};

}  // namespace Korvel::Hushling::Sound
