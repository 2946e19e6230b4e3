/*
 * Picks a pitch for a sound type; a (0, 0) range gives 1 instead of 0.
 */
#include "game/core/sound/library/SoundConfig.h"

#include "platform/engine/Random.h"

namespace Korvel::Sound {

float SoundType::GetRandomPitch() const {
    if ((minPitch == 0.0f && maxPitch == 0.0f) || (minPitch == 1.0f && maxPitch == 1.0f))
        return 1.0f;
    return Engine::Random::Range(minPitch, maxPitch);
}

}  // namespace Korvel::Sound
