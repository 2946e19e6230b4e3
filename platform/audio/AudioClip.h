#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Platform::Audio {

// Decoded sample data of one sound. Immutable once made and shared (std::shared_ptr<const AudioClip>) by every
// voice that plays it, so it lives as long as its last user.
class AudioClip {
public:
    // Decodes a WAV file held in memory; nullptr with the reason in `error` when it is malformed or unsupported.
    static std::shared_ptr<const AudioClip> FromWav(std::string_view bytes, std::string name, std::string& error);
    // Reads and decodes a WAV file from disk.
    static std::shared_ptr<const AudioClip> FromWavFile(const std::string& path, std::string& error);
    // A silent clip of `frames` frames (what a generated or streamed clip starts as).
    static std::shared_ptr<const AudioClip> Create(std::string name, int64_t frames, int channels, int frequency);

    const std::string& name() const { return clipName; }
    int channels() const { return channelCount; }
    // Frames per second.
    int frequency() const { return sampleRate; }
    // Frames (samples per channel).
    int64_t samples() const { return frameCount; }
    // Seconds: samples() / frequency().
    double length() const { return sampleRate > 0 ? static_cast<double>(frameCount) / sampleRate : 0.0; }
    // Interleaved samples in [-1, 1], samples() * channels() of them.
    const std::vector<float>& data() const { return sampleData; }

private:
    std::string clipName;
    int channelCount = 1;
    int sampleRate = 0;
    int64_t frameCount = 0;
    std::vector<float> sampleData;
};

}  // namespace Korvel::Platform::Audio
