/*
 * Builds clips of interleaved float samples, either decoded from WAV bytes or filled with silence.
 * FromWavFile reads the file and passes its bytes to FromWav, which takes the layout from
 * ReadWavFormat and converts each sample with DecodeSample. A clip is filled in through a
 * non-const pointer and handed out as const.
 */
#include "platform/audio/AudioClip.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/audio/WavReader.h"

namespace Korvel::Platform::Audio {

namespace {
// Clips are short effects and music loops; a bigger file is refused rather than decoded into memory.
constexpr size_t maximumWavBytes = 256u * 1024 * 1024;

// Samples are put together byte by byte as little-endian, so p needs no alignment. Integers are
// divided by half their range: 16-bit -32768 gives -1, and 32767 gives just under 1.
float DecodeSample(const unsigned char* p, const WavFormat& format) {
    if (format.encoding == WavFormat::Encoding::Float) {
        uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        float value;
        static_assert(sizeof(value) == sizeof(bits));
        std::memcpy(&value, &bits, sizeof(value));
        // NaN would pass both range tests below unchanged, so it becomes silence here.
        if (!(value == value))  // NaN
            return 0.0f;
        return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    }
    switch (format.bitsPerSample) {
        case 8:
            // 8-bit samples are unsigned around 128: 0 gives -1 and 255 gives 0.9921875.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
        case 24: {
            int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            // Bit 23 is the sign: 0xFFFFFF is 16777215, and subtracting 16777216 gives -1.
            if (v & 0x800000)
                v -= 0x1000000;
            return v / 8388608.0f;
        }
        default: {
            uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
            return static_cast<float>(static_cast<int32_t>(u) / 2147483648.0);
        }
    }
}
}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string_view bytes, std::string name, std::string& error) {
    auto format = ReadWavFormat(bytes, error);
    if (!format)
        return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->clipName = std::move(name);
    clip->channelCount = format->channels;
    clip->sampleRate = format->sampleRate;
    clip->frameCount = format->frames();
    size_t bytesPerSample = static_cast<size_t>(format->bitsPerSample / 8);
    // Counts samples across all channels, not frames: 400 bytes of 16-bit stereo make 200 samples.
    size_t count = format->dataBytes / bytesPerSample;
    clip->sampleData.resize(count);
    auto* base = reinterpret_cast<const unsigned char*>(bytes.data() + format->dataOffset);
    for (size_t i = 0; i < count; ++i)
        clip->sampleData[i] = DecodeSample(base + i * bytesPerSample, *format);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromWavFile(const std::string& path, std::string& error) {
    // Opening at the end lets tellg report the size, which is checked before memory is taken for
    // the contents.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read '" + path + "'";
        return nullptr;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maximumWavBytes) {
        error = "'" + path + "' cannot be read or is larger than 256 MiB";
        return nullptr;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size)) {
        error = "cannot read '" + path + "'";
        return nullptr;
    }
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept. The name ends at the last
    // dot, so "sfx/door.open.wav" gives "door.open".
    std::string name = path.substr(path.find_last_of('/') + 1);
    return FromWav(bytes, name.substr(0, name.rfind('.')), error);
}

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, int64_t frames, int channels, int frequency) {
    auto clip = std::make_shared<AudioClip>();
    clip->clipName = std::move(name);
    clip->channelCount = channels < 1 ? 1 : channels;
    clip->sampleRate = frequency < 1 ? 1 : frequency;
    clip->frameCount = frames < 0 ? 0 : frames;
    clip->sampleData.assign(static_cast<size_t>(clip->frameCount) * static_cast<size_t>(clip->channelCount), 0.0f);
    return clip;
}

}  // namespace Korvel::Platform::Audio
