/*
 * Registers the click sound component under its full name; the playing itself is inherited.
 */
#include "game/core/sound/ButtonSoundSource.h"

#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Sound::ButtonSoundSource, "Korvel.Hushling.Sound.ButtonSoundSource")
