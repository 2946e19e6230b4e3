#pragma once

#include <span>

namespace Korvel::Platform::Audio {

class AudioClip;

// What one voice contributes to one rendered slice of time: the stretch of its clip it played (clip seconds,
// from `from` to `to`, wrapping at the clip's end when `wrapped`), at which pitch and gain.
struct VoiceMix {
    const AudioClip* clip = nullptr;
    double from = 0.0;
    double to = 0.0;
    bool wrapped = false;
    float pitch = 1.0f;
    float gain = 0.0f;
};

// Where the mixer renders each frame's slice: a device later, nothing in headless runs (the mixer then keeps
// only the play state). Called on the main thread from the audio step; the spans live only during the call.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Render(double seconds, std::span<const VoiceMix> voices) = 0;
};

}  // namespace Korvel::Platform::Audio
