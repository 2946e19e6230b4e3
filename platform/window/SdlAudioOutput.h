#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace Korvel::Platform::Window {

// The audio mixer's output on an SDL2 audio device: each frame's slice is mixed (VoiceMixer) at the device's rate
// into 32-bit float stereo, clipped, and queued to the device, which plays it on its own thread. At most a quarter
// second waits in the queue; a slice that would pass that is dropped rather than let the sound lag behind the game.
// Main thread only (the queue is SDL's).
class SdlAudioOutput final : public Audio::AudioOutput {
public:
    // nullptr with the reason when no audio device opens.
    static std::shared_ptr<SdlAudioOutput> Open(std::string& error);
    ~SdlAudioOutput() override;

    void Render(double seconds, std::span<const Audio::VoiceMix> voices) override;

    int sampleRate() const { return rate; }
    // Blocks until the device has played what is queued, or `timeoutSeconds` passed.
    void Drain(double timeoutSeconds);

private:
    SdlAudioOutput() = default;
    unsigned device = 0;
    int rate = 48000;
    int channels = 2;
    double carry = 0.0;
    std::vector<float> scratch;
};

}  // namespace Korvel::Platform::Window
