/*
 * Ties a player to its manager's volume changes for its whole life, so the manager must outlive
 * it.
 */
#include "game/core/sound/library/SoundPlayer.h"

#include "game/core/sound/library/SoundManager.h"

namespace Korvel::Sound {

SoundPlayer::SoundPlayer(SoundManager& manager) : soundManager(manager) {
    soundManager.VolumeChanged.Subscribe(this, [this] { OnVolumeChanged(); });
}

SoundPlayer::~SoundPlayer() {
    soundManager.VolumeChanged.Unsubscribe(this);
}

}  // namespace Korvel::Sound
