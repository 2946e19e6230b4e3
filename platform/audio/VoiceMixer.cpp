#include "platform/audio/VoiceMixer.h"

#include <cmath>
#include <cstdint>

#include "platform/audio/AudioClip.h"

namespace Korvel::Platform::Audio {

double PlayedClipSeconds(const VoiceMix& v) {
    if (v.clip == nullptr)
        return 0.0;
    const double length = v.clip->length();
    if (v.pitch >= 0) {
        if (v.wrapped)
            return (length - v.from) + v.to;
        // Without a wrap, a head behind its start means the voice ran off the end and stopped (its head reset).
        return v.to >= v.from ? v.to - v.from : length - v.from;
    }
    if (v.wrapped)
        return v.from + (length - v.to);
    return v.to <= v.from ? v.from - v.to : v.from;
}

void MixVoices(std::span<const VoiceMix> voices, int sampleRate, int channels, std::span<float> out) {
    if (sampleRate <= 0 || channels < 1)
        return;
    const int64_t frames = static_cast<int64_t>(out.size()) / channels;
    for (const VoiceMix& v : voices) {
        const AudioClip* clip = v.clip;
        if (clip == nullptr || v.gain <= 0.0f || v.pitch == 0.0f || clip->samples() <= 0 || clip->frequency() <= 0)
            continue;
        const double played = PlayedClipSeconds(v);
        if (played <= 0.0)
            continue;
        const double clipFramesPerOut = static_cast<double>(v.pitch) * clip->frequency() / sampleRate;
        const int64_t count =
            std::min<int64_t>(frames, static_cast<int64_t>(std::ceil(played * sampleRate / std::fabs(v.pitch))));
        const int64_t clipFrames = clip->samples();
        const int clipChannels = clip->channels();
        const float* data = clip->data().data();
        double head = v.from * clip->frequency();
        for (int64_t i = 0; i < count; ++i) {
            // Wrap the head into the clip: looping voices go round, the rest stop before their count runs past.
            double position = std::fmod(head, static_cast<double>(clipFrames));
            if (position < 0)
                position += static_cast<double>(clipFrames);
            const int64_t at = static_cast<int64_t>(position);
            const int64_t next = at + 1 < clipFrames ? at + 1 : (v.wrapped ? 0 : at);
            const float t = static_cast<float>(position - static_cast<double>(at));
            float left, right;
            if (clipChannels >= 2) {
                const float* a = data + at * clipChannels;
                const float* b = data + next * clipChannels;
                left = a[0] + (b[0] - a[0]) * t;
                right = a[1] + (b[1] - a[1]) * t;
            } else {
                const float a = data[at * clipChannels];
                const float b = data[next * clipChannels];
                left = right = a + (b - a) * t;
            }
            float* frame = out.data() + i * channels;
            if (channels == 1) {
                frame[0] += (clipChannels >= 2 ? 0.5f * (left + right) : left) * v.gain;
            } else {
                frame[0] += left * v.gain;
                frame[1] += right * v.gain;
            }
            head += clipFramesPerOut;
        }
    }
}

}  // namespace Korvel::Platform::Audio
