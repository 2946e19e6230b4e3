#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Platform::Audio {

// The sample layout of a RIFF/WAVE file and where its sample data lies.
struct WavFormat {
    enum class Encoding { Pcm, Float };
    Encoding encoding = Encoding::Pcm;
    int channels = 0;
    int sampleRate = 0;     // frames per second
    int bitsPerSample = 0;  // 8, 16, 24 or 32 for PCM; 32 for float
    int blockAlign = 0;     // bytes per frame (all channels)
    size_t dataOffset = 0;  // of the first sample, from the start of the file
    size_t dataBytes = 0;   // a whole number of frames
    int64_t frames() const { return blockAlign > 0 ? static_cast<int64_t>(dataBytes / blockAlign) : 0; }
};

// Reads the header of a WAV file held in memory. Accepts PCM (8/16/24/32-bit), 32-bit float and their
// WAVE_FORMAT_EXTENSIBLE forms, 1 to 8 channels, 1 kHz to 384 kHz. Refuses (nullopt, with the reason in `error`)
// anything else: a missing RIFF/WAVE signature, a chunk that runs past the end of the file, a missing or
// repeated "fmt " or "data" chunk, a frame size that does not match the format, or data that is not a whole
// number of frames.
std::optional<WavFormat> ReadWavFormat(std::string_view bytes, std::string& error);

}  // namespace Korvel::Platform::Audio
