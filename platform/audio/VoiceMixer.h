#pragma once

#include <span>

#include "platform/audio/AudioOutput.h"

namespace Korvel::Platform::Audio {

// Renders the voices of one slice into interleaved float frames at `sampleRate` with `channels` output channels
// (1 or 2; any other count renders nothing), adding to what `out` holds (out.size() / channels frames). Each voice
// plays its clip from `from` at its pitch, resampled linearly, over the stretch of clip time the slice moved it (to
// the clip's end when it stopped there, round the end when it wrapped), times its gain. Mono clips feed both output
// channels; clips of two or more channels play their first two (to mono as their average). No clamping: the
// device clips the sum. Deterministic; any thread.
void MixVoices(std::span<const VoiceMix> voices, int sampleRate, int channels, std::span<float> out);

// The clip seconds a voice moved through in a slice, by the rules above.
double PlayedClipSeconds(const VoiceMix& voice);

}  // namespace Korvel::Platform::Audio
