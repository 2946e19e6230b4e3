/*
 * Checks the header of a WAV file held in memory and reports its format and where its samples lie,
 * without copying or decoding them. ReadWavFormat walks the RIFF chunks, hands the "fmt " chunk to
 * ReadFmt and notes the position of "data". The first problem found ends the read with a message
 * in error. Chunks with other names are stepped over.
 */
#include "platform/audio/WavReader.h"

namespace Korvel::Platform::Audio {

namespace {
// Little-endian whatever the host's byte order: the bytes 44 AC 00 00 give 44100. The cast to
// unsigned char stops a byte of 0x80 or more from being sign-extended where char is signed. The
// caller makes sure that four bytes are there.
uint32_t U32(std::string_view b, size_t at) {
    auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}
uint16_t U16(std::string_view b, size_t at) {
    auto u = [&](size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>(b[at + i])); };
    return static_cast<uint16_t>(u(0) | (u(1) << 8));
}

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

bool ReadFmt(std::string_view chunk, WavFormat& out, std::string& error) {
    if (chunk.size() < 16) {
        error = "the \"fmt \" chunk is shorter than 16 bytes";
        return false;
    }
    uint16_t tag = U16(chunk, 0);
    if (tag == formatExtensible) {
        // The 16-byte sub-format GUID starts at offset 24, so the chunk must reach 24 + 16 = 40
        // bytes.
        if (chunk.size() < 40) {
            error = "the extensible \"fmt \" chunk is shorter than 40 bytes";
            return false;
        }
        tag = U16(chunk, 24);  // the first two bytes of the sub-format GUID are the plain format tag
    }
    out.channels = U16(chunk, 2);
    uint32_t rate = U32(chunk, 4);
    out.blockAlign = U16(chunk, 12);
    out.bitsPerSample = U16(chunk, 14);
    if (tag == formatPcm) {
        out.encoding = WavFormat::Encoding::Pcm;
        if (out.bitsPerSample != 8 && out.bitsPerSample != 16 && out.bitsPerSample != 24 && out.bitsPerSample != 32) {
            error = "PCM with " + std::to_string(out.bitsPerSample) + " bits per sample is not supported";
            return false;
        }
    } else if (tag == formatFloat) {
        out.encoding = WavFormat::Encoding::Float;
        if (out.bitsPerSample != 32) {
            error = "float samples of " + std::to_string(out.bitsPerSample) + " bits are not supported";
            return false;
        }
    } else {
        error = "sample format " + std::to_string(tag) + " is not supported (only PCM and float)";
        return false;
    }
    if (out.channels < 1 || out.channels > 8) {
        error = std::to_string(out.channels) + " channels are not supported (1 to 8)";
        return false;
    }
    // Tested while still unsigned, so the cast to int below cannot overflow.
    if (rate < 1000 || rate > 384000) {
        error = "a sample rate of " + std::to_string(rate) + " Hz is not supported";
        return false;
    }
    out.sampleRate = static_cast<int>(rate);
    // Stereo with 16 bits must give 2 * 16 / 8 = 4. As channels and bits were checked above, a
    // block size that passes is never 0, and ReadWavFormat can divide by it.
    if (out.blockAlign != out.channels * out.bitsPerSample / 8) {
        error = "the frame size " + std::to_string(out.blockAlign) + " does not match the format";
        return false;
    }
    return true;
}
}  // namespace

std::optional<WavFormat> ReadWavFormat(std::string_view bytes, std::string& error) {
    // The length test comes first, because U32 below reads by index.
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    // The size in the header leaves out its own first 8 bytes. The sum is made in 64 bits so that
    // a size near 4 GiB cannot wrap round to a small number. Bytes beyond riffEnd are ignored.
    uint64_t riffEnd = 8ull + U32(bytes, 4);
    if (riffEnd > bytes.size()) {
        error = "the file is truncated (the RIFF header announces " + std::to_string(riffEnd) + " bytes, " +
                std::to_string(bytes.size()) + " are present)";
        return std::nullopt;
    }
    WavFormat format;
    bool haveFmt = false;
    bool haveData = false;
    size_t at = 12;
    // A chunk header takes 8 bytes, so a shorter remainder ends the walk without an error.
    while (at + 8 <= riffEnd) {
        std::string_view id = bytes.substr(at, 4);
        uint64_t size = U32(bytes, at + 4);
        size_t body = at + 8;
        // Once this holds, the substr and the later data range lie wholly inside the bytes given.
        if (body + size > riffEnd) {
            error = "chunk '" + std::string(id) + "' runs past the end of the file";
            return std::nullopt;
        }
        if (id == "fmt ") {
            if (haveFmt) {
                error = "the file holds two \"fmt \" chunks";
                return std::nullopt;
            }
            if (!ReadFmt(bytes.substr(body, size), format, error))
                return std::nullopt;
            haveFmt = true;
        } else if (id == "data") {
            if (haveData) {
                error = "the file holds two \"data\" chunks";
                return std::nullopt;
            }
            // Counted from the start of the whole buffer, not from the chunk.
            format.dataOffset = body;
            format.dataBytes = static_cast<size_t>(size);
            haveData = true;
        }
        // A chunk of 5 bytes with its body at 20 puts the next header at 26. A last odd chunk
        // without its pad byte is accepted, as the position then just passes riffEnd.
        at = body + static_cast<size_t>(size) + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt || !haveData) {
        error = haveFmt ? "the file has no \"data\" chunk" : "the file has no \"fmt \" chunk";
        return std::nullopt;
    }
    // Left until after the loop because "data" may come before "fmt ", when the frame size is not
    // yet known. An empty data chunk passes.
    if (format.dataBytes % static_cast<size_t>(format.blockAlign) != 0) {
        error = "the sample data is not a whole number of frames";
        return std::nullopt;
    }
    return format;
}

}  // namespace Korvel::Platform::Audio
